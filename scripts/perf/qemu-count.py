#!/usr/bin/env python3
"""Instructions executed between zrk_count_begin and zrk_count_end, from qemu-user's log.

Debian's qemu 7.2 ships no TCG plugins (no libinsn.so), so the count comes from the log of
`qemu-aarch64 -d in_asm,exec,nochain`: `in_asm` lists the guest instructions of every translated
block under its start address, and with block chaining off `exec` logs every execution of a
block ("Trace ..." with its start address). A region's count is the sum of the sizes of the blocks
executed after a block at zrk_count_begin and before one at zrk_count_end; the two markers' own
`ret` is not counted. A block that is translated again takes its new size from then on.

usage: qemu-aarch64 -d in_asm,exec,nochain DRIVER ARGS 2>&1 >DRIVER.out | qemu-count.py DRIVER.out
Prints "LABEL COUNT" for each region, the labels taken in order from the driver's "region LABEL"
lines.
"""
import re
import sys

trace = re.compile(r"^Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/[0-9a-f]+/[0-9a-f]+\] ?(\S*)")
insn = re.compile(r"^0x([0-9a-f]+):  ")


def main():
    sizes = {}
    block_start = None
    counting = False
    count = 0
    counts = []
    for line in sys.stdin:
        if line.startswith("Trace "):
            m = trace.match(line)
            if not m:
                continue
            pc, name = int(m.group(1), 16), m.group(2)
            if name == "zrk_count_begin":
                counting, count = True, 0
            elif name == "zrk_count_end":
                if counting:
                    counts.append(count)
                counting = False
            elif counting:
                count += sizes[pc]
        elif line.startswith("IN:"):
            block_start = None
        elif line.startswith("0x"):
            m = insn.match(line)
            if m:
                pc = int(m.group(1), 16)
                if block_start is None:
                    block_start = pc
                    sizes[pc] = 0
                sizes[block_start] += 1
        elif not line.strip():
            block_start = None
    # Read once the log has ended, which is when the driver has written all of its output.
    labels = [line.split()[1] for line in open(sys.argv[1]) if line.startswith("region ")]
    if len(counts) != len(labels):
        sys.exit(f"qemu-count.py: {len(counts)} regions in the log, {len(labels)} named by the driver")
    for label, n in zip(labels, counts):
        print(label, n)


main()
