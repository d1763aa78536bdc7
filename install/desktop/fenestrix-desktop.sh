#!/bin/sh
# The workbook shell's desktop entry, so that a file manager opens a job
# workbook with it ("打开方式"), as desktop programs on Linux do:
#
#   sh fenestrix-desktop.sh install     puts fenestrix-shell.desktop into this
#                                       user's applications folder
#                                       ($XDG_DATA_HOME/applications) for the
#                                       install folder this script lies in
#   sh fenestrix-desktop.sh uninstall   takes it away again
#   sh fenestrix-desktop.sh entry       writes the entry to standard output
#
# The entry names the shell of the folder this script lies in, so a copied or
# moved install folder registers its own shell. It offers the shell for
# .xlsx workbooks and for .xls files, since the suite's own output workbooks
# are named .xls; the shell reads Office Open XML content only, and says so
# when an .xls file holds the old binary format. The entry makes the shell
# one program of "打开方式" for these types, not the default program: the
# user's choice of default stays as it was.
set -e
folder=$(cd "$(dirname "$0")" && pwd -P)
shell="$folder/fenestrix-shell"

# A path as an argument of Exec: quoted, with \ " ` $ escaped inside the
# quotes, every \ then doubled again (the string escape of entry values),
# and % written as %%. TryExec and Path take a plain string value.
quoted=$(printf '%s' "$shell" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
plain=$(printf '%s' "$shell" | sed -e 's/\\/\\\\/g')

entry() {
    cat <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Fenestrix 工作簿外壳
GenericName=门窗下料单工作簿
Comment=打开门窗下料单工作簿(.xlsx，以及按 Office Open XML 格式保存的 .xls；不能读 Excel 97-2003 二进制格式的 .xls)，运行 Fenestrix 的命令
Exec="$quoted" %F
TryExec=$plain
Terminal=false
MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;application/vnd.ms-excel;
Categories=Office;Spreadsheet;
ENTRY
}

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"

# The folder's cache of types and programs, which file managers read.
update_cache() {
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database "$applications"
    fi
}

case "$1" in
entry)
    entry
    ;;
install)
    if [ ! -x "$shell" ]; then
        echo "fenestrix-desktop.sh: 找不到外壳程序 $shell" >&2
        exit 1
    fi
    mkdir -p "$applications"
    entry > "$applications/.fenestrix-shell.desktop.new"
    mv "$applications/.fenestrix-shell.desktop.new" "$applications/fenestrix-shell.desktop"
    update_cache
    echo "已登记 $applications/fenestrix-shell.desktop：文件管理器的“打开方式”中可用它打开工作簿。"
    ;;
uninstall)
    rm -f "$applications/fenestrix-shell.desktop"
    update_cache
    echo "已取消登记 fenestrix-shell.desktop。"
    ;;
*)
    echo "用法: sh fenestrix-desktop.sh install | uninstall | entry" >&2
    exit 2
    ;;
esac
