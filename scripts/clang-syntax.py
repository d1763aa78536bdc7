#!/usr/bin/env python3
"""Checks that the sources of a build also compile with clang.

    scripts/clang-syntax.py pch CLANG BUILD STAMP
    scripts/clang-syntax.py check CLANG BUILD OBJECT_FOLDER SOURCE STAMP

The fuzz and sanitizer build needs clang, while the normal build and its
tests use GCC: code only GCC accepts would otherwise go unnoticed until the
next fuzz run. A GCC build runs these steps itself (cmake/fx.cmake,
`fx_clang_syntax_checks`): one `check` per source of each target, after the
target is built, and one `pch` before them.

`check` runs CLANG (the clang++ the build was configured with) with
`-fsyntax-only` on SOURCE with the flags of its entry in
BUILD/compile_commands.json (the one whose object lies in OBJECT_FOLDER, the
target's CMakeFiles/NAME.dir). It prints clang's errors and ends with 1 when
clang refuses the file; else it writes STAMP and STAMP.d, which names the
source and the object GCC made of it: the build checks the file again when
either changes (an edited source or header, changed flags).

Most of a file's time would go to the Qt, GoogleTest and standard headers,
so `pch` reads these once into a precompiled header (BUILD/clang-syntax/
all.h.pch) that every check starts from; a file that fails with it is checked
again without it, and only a failure then counts. Code generation flags
(optimisation, debug information, position independence) mean nothing to a
syntax check and are left out, so that one precompiled header fits every
file. `pch` also makes sure every source compiled by the build (apart from
files generated into the build folder, such as Qt's meta-object code) has
its check in BUILD/clang-syntax/checks.txt, and ends with 1 when one has not.
"""
import json
import os
import shlex
import subprocess
import sys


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


def command_of(entry):
    return shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])


def arguments(entry):
    """The compiler's arguments of the entry without the compiler, the output,
    the source and code generation flags."""
    out = []
    skip = False
    for a in command_of(entry)[1:]:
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


def object_of(entry):
    """The path of the object the entry compiles to."""
    args = command_of(entry)
    out = args[args.index('-o') + 1]
    return os.path.realpath(os.path.join(entry['directory'], out))


def source_of(entry):
    return os.path.realpath(os.path.join(entry['directory'], entry['file']))


def entries_of(build, name=None):
    """The entries of compile_commands.json apart from files generated into
    the build folder; only those of sources so named when a name is given."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = [e for e in json.load(f) if name is None or os.path.basename(e['file']) == name]
    return [e for e in entries if not source_of(e).startswith(build + os.sep)]


def depfile_path(path):
    return path.replace('\\', '\\\\').replace(' ', '\\ ').replace('#', '\\#').replace('$', '$$')


def write_atomically(path, data):
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)


def precompile(clang, build, stamp):
    """Checks that every source has its check, then builds the precompiled
    header from the options every file shares and the header folders of all."""
    entries = entries_of(build)
    folder = os.path.join(build, 'clang-syntax')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'checks.txt'), encoding='utf-8') as f:
        checked = [[os.path.realpath(p) for p in line.rstrip('\n').split('\t')] for line in f if line.strip()]
    unchecked = [source_of(e) for e in entries
                 if not any(source_of(e) == s and object_of(e).startswith(o + os.sep) for o, s in checked)]
    if unchecked:
        print('%d compiled sources have no clang syntax check in the build (cmake/fx.cmake):' % len(unchecked))
        for path in unchecked:
            print('  ' + path)
        return 1

    shared = None
    folders = []
    for e in entries:
        args = arguments(e)
        defines = {a for a in args if a.startswith('-D')}
        shared = defines if shared is None else shared & defines
        for i, a in enumerate(args):
            if a == '-isystem' and i + 1 < len(args) and args[i + 1] not in folders:
                folders.append(args[i + 1])
    std = next((a for a in arguments(entries[0]) if a.startswith('-std=')), '-std=gnu++20') if entries else '-std=gnu++20'
    header = os.path.join(folder, 'all.h')
    with open(header, 'w', encoding='utf-8') as f:
        f.write(PRECOMPILED)
    pch = header + '.pch'
    command = [clang, '-x', 'c++-header', std, '-fpch-instantiate-templates'] + sorted(shared or [])
    for d in folders:
        command += ['-isystem', d]
    # Written beside and moved into place, so that no check reads half a file.
    r = subprocess.run(command + [header, '-o', pch + '.tmp', '-MD', '-MF', stamp + '.d', '-MT', stamp],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.stdout.write(r.stdout.decode('utf-8', 'replace'))
        print('no precompiled header for the clang syntax check: every file reads its headers itself')
        if os.path.exists(pch):
            os.remove(pch)
        with open(stamp + '.d', 'w', encoding='utf-8') as f:
            f.write('%s: %s\n' % (depfile_path(stamp), depfile_path(header)))
    else:
        os.replace(pch + '.tmp', pch)
    write_atomically(stamp, b'')
    return 0


def check(clang, build, object_folder, source, stamp):
    object_folder = os.path.realpath(object_folder)
    source = os.path.realpath(source)
    found = [e for e in entries_of(build, os.path.basename(source))
             if source_of(e) == source and object_of(e).startswith(object_folder + os.sep)]
    if len(found) != 1:
        print('%d compile commands of %s in %s: compile_commands.json and the build disagree'
              % (len(found), source, object_folder))
        return 1
    entry = found[0]
    command = [clang, '-fsyntax-only'] + arguments(entry) + [entry['file']]
    pch = os.path.join(build, 'clang-syntax', 'all.h.pch')
    r = None
    if os.path.exists(pch):
        r = subprocess.run(command[:2] + ['-include-pch', pch] + command[2:], cwd=entry['directory'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r is None or r.returncode != 0:
        r = subprocess.run(command, cwd=entry['directory'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.stdout.write(r.stdout.decode('utf-8', 'replace'))
        print('%s does not compile with clang' % source)
        return 1
    os.makedirs(os.path.dirname(stamp), exist_ok=True)
    with open(stamp + '.d', 'w', encoding='utf-8') as f:
        f.write('%s: %s %s\n' % (depfile_path(stamp), depfile_path(source), depfile_path(object_of(entry))))
    write_atomically(stamp, b'')
    return 0


def main(argv):
    if len(argv) == 4 and argv[0] == 'pch':
        return precompile(argv[1], os.path.realpath(argv[2]), os.path.abspath(argv[3]))
    if len(argv) == 6 and argv[0] == 'check':
        return check(argv[1], os.path.realpath(argv[2]), argv[3], argv[4], os.path.abspath(argv[5]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
