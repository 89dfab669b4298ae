// Declarations of class-extension methods rewritten into the host language's "extends" form, for
// the modules that emulate class extensions.
//
// Both functions work in a 1000-byte buffer. A result that would not fit there is refused, not
// cut: a cut declaration would register a different method, or none the host can compile.
#pragma once

#include <cstddef>

namespace zrk {

inline constexpr size_t kDeclarationBufferSize = 1000;

// "name(params) as T" -> "name(extends ref as C, params) as T"; "name as T" -> "name(extends ref
// as C) as T"; "name" -> "name(extends ref as C)". An empty parameter list gives
// "name(extends ref as C)" with no dangling comma. Returns a heap text for ReleaseText, or null:
// for a missing declaration (no line), a result too long for the buffer or a copy that cannot be
// made (one prefixed line each, naming the class and the declaration).
char* RewriteAsExtensionMethod(const char* declaration, const char* className);

// The setter of a getter/setter pair, from the getter's rewritten declaration: "name(extends ref
// as C) as T" -> "name(extends ref as C, assigns value as T)". Without a ")" the parameter list
// is opened at the first blank; a declaration with neither is refused with "Error: Keine Klammer
// in der Deklaration". Returns a heap text for ReleaseText, or null with one prefixed line.
char* FormSetterDeclaration(const char* rewritten, const char* className);

}  // namespace zrk
