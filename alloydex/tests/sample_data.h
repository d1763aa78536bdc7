/*
 * Builds one in-memory handbook holding every record kind, so the round-trip tests can write it
 * out, read it back and compare. G turns UTF-8 literals into the GBK bytes that the record name
 * fields hold. SampleGif, SampleTable and SampleType each build one record. FillSample puts them
 * into a HandbookData: nested catalog lists, system and user types, chained basic-data lists and
 * notes. It deliberately includes edge cases: an empty list, a type with no formula, blank cells
 * and an empty note line.
 */
#pragma once
// A handbook state that holds every kind of record, for the round-trip tests.
#include "alloydex/core/data_files.h"
#include "common/gbk.h"

#include <QImage>

namespace alloydex::test {

// Record fields hold byte strings, so every Chinese name goes through this GBK conversion before
// it is stored.
inline QByteArray G(const char *utf8) { return fx::toGbk(QString::fromUtf8(utf8)); }

inline QByteArray SampleGif()
{
    // A 6×5 white image with one red pixel at (2,2), so a decoded picture can be checked for both
    // size and pixel colour.
    QImage img(6, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(2, 2, qRgb(255, 0, 0));
    return EncodeGif(img);
}

// Three rows and three columns: ModifyFlag first, then d and G. Some cells are empty strings, so
// blank cells must survive the round trip too.
inline std::unique_ptr<tshmatelData> SampleTable(const char *name, int typeIndex)
{
    auto t = std::make_unique<tshmatelData>();
    t->Name = G(name);
    t->TypeIndex = typeIndex;
    t->Density = 7.851;
    t->BuiltIn = 1;
    TshColumn *flag = t->Columns.Add();
    flag->Name = "ModifyFlag";
    flag->Caption = "ModifyFlag";
    // Only the middle row carries a flag value; the first and last rows stay empty.
    flag->Values = {"", "1", ""};
    TshColumn *d = t->Columns.Add();
    d->SetName("d");
    d->Caption = "d(mm)";
    d->Visible = 1;
    d->Alignment = 1;
    d->Values = {"6", "6.5", "7"};
    TshColumn *g = t->Columns.Add();
    g->SetName("G");
    g->Visible = 1;
    g->Alignment = 2;
    // The last row has a blank weight while its d value is set, so rows are not uniformly filled.
    g->Values = {"0.222", "0.260", ""};
    return t;
}

inline std::unique_ptr<TshMatelType> SampleType(const char *name, bool system, bool picture)
{
    auto t = std::make_unique<TshMatelType>();
    t->Name = G(name);
    t->Description = G("a:边宽;r:圆角半径");
    t->P = 7.85;
    t->L = 1.0;
    t->UsageCount = 3;
    // Stored as 0/1 rather than a bool.
    t->System = system ? 1 : 0;
    TshFormula *f = t->Formulas.Add(std::make_unique<TshFormula>());
    f->Text = "a*a-0.8584*r*r";
    TVariable *a = f->Calculator.Variables.Add();
    a->SetName("a");
    a->Caption = "a(mm)";
    a->SetValue(Variant::real(12.5));
    TVariable *r = f->Calculator.Variables.Add();
    r->SetName("r");
    r->Caption = "r(mm)";
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so a round trip that shortens the digits would
    // change this value.
    r->SetValue(Variant::real(0.1 + 0.2));
    // Without a picture, the Picture member stays as default-constructed.
    if (picture)
        t->Picture.LoadFromData(SampleGif());
    return t;
}

inline void FillSample(HandbookData &d)
{
    d.SystemCatalog->Name = G("金属材料");
    // Tree: top holds bars and an empty list. Bars holds two tables plus a deeper list with one
    // table, so tables appear at two nesting depths.
    TshMatelDataList *top = d.SystemCatalog->Add(std::make_unique<TshMatelDataList>());
    top->Name = G("黑色金属材料的尺寸与重量");
    auto bars = std::make_unique<TshMatelDataList>();
    bars->Name = G("型钢");
    bars->AddTable(SampleTable("圆钢", 0));
    bars->AddTable(SampleTable("方钢", 1));
    auto deeper = std::make_unique<TshMatelDataList>();
    deeper->Name = "inner";
    deeper->AddTable(SampleTable("inner table", 2));
    bars->AddChild(std::move(deeper));
    top->AddChild(std::move(bars));
    auto empty = std::make_unique<TshMatelDataList>();
    empty->Name = G("钢板");
    top->AddChild(std::move(empty));

    d.SystemTypes->Add(SampleType("方钢", true, true));
    d.SystemTypes->Add(SampleType("圆角方钢", true, false));
    d.SystemTypes->Add(std::make_unique<TshMatelType>());   // no formula at all

    d.BasicData->Name = G("基本资料");
    // This basic-data table gets three columns and one appended row. Only row 0 of columns 1 and 2
    // is filled, so the flag cell stays blank.
    auto units = std::make_unique<TshMaterialData>();
    units->Name = G("常用单位转换");
    units->AddColumn("Modifyflag");
    units->AddColumn(G("类"));
    units->AddColumn(G("系数"))->Alignment = 1;
    units->AppendRow();
    units->Columns.Items(1)->SetValue(0, G("面积"));
    units->Columns.Items(2)->SetValue(0, "100");
    d.BasicData->Add(std::move(units));
    auto next = std::make_unique<TshMaterialList>();
    next->Name = "next";
    auto dens = std::make_unique<TshMaterialData>();
    dens->Name = G("常用密度");
    // Flag set to 0 explicitly and no columns added, so an empty table with a cleared flag is
    // covered.
    dens->Flag = 0;
    next->Add(std::move(dens));
    // A second basic-data list hangs off the first through Next, so the chain is longer than one
    // list.
    d.BasicData->Next = std::move(next);

    // The empty middle note checks that blank lines are kept in place.
    d.Notes = {G("第一行"), "", "third"};
    d.UserRoot->Name = G("自定义");
    auto mine = std::make_unique<TshMatelDataList>();
    mine->Name = G("我的型材");
    auto userTable = SampleTable("user table", 3);
    // BuiltIn 0 marks this as a user table, unlike the built-in tables above. The delete dialog
    // lists only tables with this value.
    userTable->BuiltIn = 0;
    mine->AddTable(std::move(userTable));
    d.UserRoot->AddChild(std::move(mine));
    d.UserTypes->Add(SampleType("my type", false, true));
}

} // namespace alloydex::test
