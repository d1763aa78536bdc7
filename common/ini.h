#pragma once
// INI files with the semantics of the Windows profile functions: sections and
// keys compared without regard to case, a write replaces one value and leaves
// every other line untouched, a missing file or section is created, missing
// reads as "". Files are code page 936 on disk and rewritten atomically.
// Values are read and written whole (no 127-byte cut) and trimmed on read.
#include "common/vb.h"

#include <QString>

namespace fx {

// A file is parsed once and kept while it is unchanged on disk, so reading
// many keys is linear in the file's size.
QString ReadIni(const QString &file, const QString &section, const QString &key);

// The message for a setting whose value cannot be used: names the file, the
// section, the key and the value, then the problem (a conversion's error text).
// A missing file or key is said to be missing.
QString IniValueError(const QString &file, const QString &section, const QString &key, const QString &value,
                      const QString &problem);
// Reads a key and converts its text; a VbError of the conversion keeps its
// number and gets IniValueError's text, so the message says which setting
// (and which file) is at fault.
template <typename Convert>
auto ReadIniAs(const QString &file, const QString &section, const QString &key, Convert convert)
    -> decltype(convert(QString()))
{
    const QString text = ReadIni(file, section, key);
    try {
        return convert(text);
    } catch (const VbError &e) {
        throw VbError(e.number(), IniValueError(file, section, key, text, e.description()));
    }
}

// A write that fails (full disk, no permission, a file that cannot be read)
// throws VbError 75 naming the file and the reason, so the command that
// needed the setting stops; the file keeps its old bytes. True otherwise.
bool WriteIni(const QString &file, const QString &section, const QString &key, const QString &value);

} // namespace fx
