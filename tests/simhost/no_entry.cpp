// A shared library that is not a plug-in: it lacks REALPluginMain.
extern "C" int ZRKNotAPlugin() {
    return 0;
}
