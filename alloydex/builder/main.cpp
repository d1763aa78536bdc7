// Builds the handbook's shipped data files from the text tables:
//   alloydex_builder <table folder> <picture folder> <output folder>
// draws the profile pictures into the picture folder, builds the catalogue,
// the profile types, the basic data and the empty user root, and writes
// Alloydex.Dat and Client.Dat into the output folder, then reads both back.
#include "alloydex/builder/profile_pictures.h"
#include "alloydex/core/data_files.h"
#include "alloydex/core/metal_factory.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

using namespace alloydex;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <table folder> <picture folder> <output folder>\n", argv[0]);
        return 2;
    }
    const QString tables = QString::fromLocal8Bit(argv[1]);
    const QString pictures = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (!WriteProfilePictures(pictures)) {
        std::fprintf(stderr, "cannot write the profile pictures into %s\n", argv[2]);
        return 1;
    }
    HandbookData data;
    try {
        TMetalFactory factory(tables, pictures);
        data.SystemTypes = factory.BuildProfileTypes();
        data.SystemCatalog = factory.BuildCatalog();
        data.BasicData = factory.BuildBasicData();
        data.UserRoot = factory.BuildUserRoot();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QDir().mkpath(out);
    const QString system = QDir(out).filePath("Alloydex.Dat");
    const QString user = QDir(out).filePath("Client.Dat");
    QString error;
    if (!data.SaveDataFile(system, SystemFile, &error) || !data.SaveDataFile(user, UserFile, &error)) {
        std::fprintf(stderr, "cannot write the data files into %s %s\n", argv[3], error.toLocal8Bit().constData());
        return 1;
    }
    HandbookData check;
    if (!check.LoadDataFile(system, SystemFile) || !check.LoadDataFile(user, UserFile)) {
        std::fprintf(stderr, "the written data files do not load\n");
        return 1;
    }
    return 0;
}
