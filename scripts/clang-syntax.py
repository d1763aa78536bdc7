#!/usr/bin/env python3
"""Checks that every source of a build also compiles with clang.

    scripts/clang-syntax.py [BUILD] [-j JOBS]

Runs `clang++ -fsyntax-only` on each of the suite's sources with the flags
of BUILD/compile_commands.json (default build), JOBS at once (default: the
number of processors). The fuzz and sanitizer build needs clang, while the
normal build and its tests use GCC: code only GCC accepts would otherwise
go unnoticed until the next fuzz run. Files generated into the build folder
(Qt's meta-object code) are left out. Prints clang's errors and ends with 1
when a file does not compile; ends with 77 (a skipped test) when clang++ is
not installed.

Most of a file's time would go to the Qt, GoogleTest and standard headers,
so these are read once into a precompiled header (BUILD/clang-syntax) that
every check starts from; a file that fails with it is checked again without
it, and only a failure then counts. Code generation flags (optimisation,
debug information, position independence) mean nothing to a syntax check
and are left out, so that one precompiled header fits every file.
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


# The headers read once for all files.
PRECOMPILED = """#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtPrintSupport/QtPrintSupport>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
"""


def arguments(entry):
    """The compiler's arguments of the entry without the compiler, the output,
    the source and code generation flags."""
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    out = []
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
        elif a in ('-o', '-c'):
            skip = a == '-o'
        elif a in ('-g', '-fPIC', '-fPIE', '-fpic', '-fpie') or a.startswith('-O'):
            pass
        else:
            out.append(a)
    if out and out[-1] == entry['file']:
        out.pop()
    return out


def precompile(clang, build, entries):
    """Builds the precompiled header from the options every file shares and
    the header folders of all; its path, or None when clang refused it."""
    shared = None
    folders = []
    for e in entries:
        args = arguments(e)
        defines = {a for a in args if a.startswith('-D')}
        shared = defines if shared is None else shared & defines
        for i, a in enumerate(args):
            if a == '-isystem' and i + 1 < len(args) and args[i + 1] not in folders:
                folders.append(args[i + 1])
    std = next((a for a in arguments(entries[0]) if a.startswith('-std=')), '-std=gnu++20')
    folder = os.path.join(build, 'clang-syntax')
    os.makedirs(folder, exist_ok=True)
    header = os.path.join(folder, 'all.h')
    with open(header, 'w', encoding='utf-8') as f:
        f.write(PRECOMPILED)
    pch = header + '.pch'
    command = [clang, '-x', 'c++-header', std, '-fpch-instantiate-templates'] + sorted(shared or [])
    for d in folders:
        command += ['-isystem', d]
    r = subprocess.run(command + [header, '-o', pch], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.stdout.write(r.stdout.decode('utf-8', 'replace'))
        print('no precompiled header: every file reads its headers itself')
        return None
    return pch


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build', nargs='?', default='build')
    parser.add_argument('-j', '--jobs', type=int, default=os.cpu_count() or 1)
    opts = parser.parse_args()

    clang = shutil.which('clang++')
    if clang is None:
        print('clang++ is not installed: no clang check')
        return 77
    build = os.path.realpath(opts.build)
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = [e for e in json.load(f)
                   if not os.path.realpath(os.path.join(e['directory'], e['file'])).startswith(build + os.sep)]

    if not entries:
        print('no sources in ' + build)
        return 1
    pch = precompile(clang, build, entries)

    def check(entry):
        command = [clang, '-fsyntax-only'] + arguments(entry) + [entry['file']]
        r = None
        if pch:
            r = subprocess.run(command[:2] + ['-include-pch', pch] + command[2:], cwd=entry['directory'],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r is None or r.returncode != 0:
            r = subprocess.run(command, cwd=entry['directory'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return entry['file'], r.returncode, (r.stdout or b'').decode('utf-8', 'replace')

    failed = []
    with ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for path, code, output in pool.map(check, entries):
            if code != 0:
                failed.append(path)
                sys.stdout.write(output)
    if failed:
        print('%d of %d files do not compile with clang:' % (len(failed), len(entries)))
        for path in failed:
            print('  ' + path)
        return 1
    print('%d files compile with clang' % len(entries))
    return 0


if __name__ == '__main__':
    sys.exit(main())
