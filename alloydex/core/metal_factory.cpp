/*
 * Builds the handbook's built-in data in memory. It makes the metal catalogue, the profile types
 * with their formulas, parameters and optional pictures, the two basic data tables, and an empty
 * root for the user's own categories. The static arrays give each table's name, its profile type
 * index and its column layout, while the rows come from text tables in the table folder. readTable
 * drops blank lines, keeps the text after each line's first "=", and splits it with SplitFields;
 * LoadRows and NewBasicTable then check the field count and append one value to each column. Every
 * text literal is converted from UTF-8 to code page 936 by G before it is stored, and any
 * unreadable file or misfitting line throws FactoryError.
 */
#include "alloydex/core/metal_factory.h"

#include "common/gbk.h"

#include <QDir>
#include <QFile>

namespace alloydex {

namespace {

// A literal of this source (UTF-8) as the handbook's code page 936 bytes.
QByteArray G(const char *utf8) { return fx::toGbk(QString::fromUtf8(utf8)); }

// BuildCatalog stores kTableDensity on every catalogue table, and BuildProfileTypes stores
// kTypeDensity on every profile type.
constexpr double kTableDensity = 7.851;
constexpr double kTypeDensity = 7.85;

// One catalogue table. file is relative to the table folder. typeIndex is a position in the list
// from profileTypes(): 4 is the round bar entry, 7 the tube and 10 the I-beam. columns holds
// comma-separated name,caption pairs, one pair per visible column and so one field per table line;
// for example "d,d(mm),G,G(kg/m)" gives two visible columns, so each line of Circle.txt needs two
// fields plus the empty one after the final ";".
struct CatalogTable {
    const char *file;
    const char *name;
    int typeIndex;
    const char *columns;
};

// Five name,caption pairs shared by the four beam and channel tables, so each of their lines holds
// five fields.
const char kBeamColumns[] = "xinghao,型号,h,h(mm),b,b(mm),d,d(mm),g,G(kg/m)";
// Two pairs shared by six of the eight tube tables; 7.txt and 8.txt bring their own longer
// layouts.
const char kTubeColumns[] = "R,R(mm),d,d(mm)";

const CatalogTable kSections[] = {
    {"Circle.txt", "圆钢", 4, "d,d(mm),G,G(kg/m)"},
    {"sqare.txt", "方钢", 0, "a,a(mm),G,G(kg/m)"},
    {"sixAngle.txt", "六角钢", 5, "a,a(mm),G,G(kg/m)"},
    {"equalege.txt", "等边角钢", 8, "xinghao,型号,b,b(mm),d,d(mm),g,G(kg/m)"},
    {"notequalege.txt", "不等边角钢", 9, "xinghao,型号,B,B(mm),b,b(mm),d,d(mm),g,G(kg/m)"},
    {"gong.txt", "工字钢", 10, kBeamColumns},
    {"lgong.txt", "轻型工字钢", 10, kBeamColumns},
    {"cao.txt", "槽钢", 11, kBeamColumns},
    {"lcao.txt", "轻型槽钢", 11, kBeamColumns},
};

const CatalogTable kPlates[] = {
    {"board.txt", "钢板", 2, "d,d(mm),g,G(kg/m2)"},
};

const CatalogTable kTubes[] = {
    {"1.txt", "冷拔(轧)无缝钢管品种", 7, kTubeColumns},
    {"2.txt", "热轧(挤压,扩)无缝钢管品种", 7, kTubeColumns},
    {"3.txt", "冷拔或冷轧精密无缝钢管", 7, kTubeColumns},
    {"4.txt", "低中压结构锅炉用无缝钢管", 7, kTubeColumns},
    {"5.txt", "不锈钢无缝热轧(挤压)钢管", 7, kTubeColumns},
    {"6.txt", "不锈钢无缝冷拔(轧)钢管", 7, kTubeColumns},
    {"7.txt", "镀锌焊接钢管及焊接钢管", 7, "r,r(mm),R,R(mm),cd,cd(mm),cg,cG(kg/m),td,td(mm),tg,tG(kg/m)"},
    {"8.txt", "普通碳素钢电线套管", 7, "r,r(mm),R,R(mm),d,d(mm),g,G(kg/m)"},
};

// A calculator variable added to a profile type's formula: name is what the formula text refers
// to, caption is what is shown. BuildProfileTypes gives each one the default value 0.
struct Parameter {
    const char *name;
    const char *caption;
};

// formula is evaluated over the parameters. picture names a GIF in the picture folder;
// BuildProfileTypes loads it only when it is non-null.
struct ProfileType {
    const char *name;
    const char *description;
    const char *formula;
    const char *picture;   // nullptr: none
    std::vector<Parameter> parameters;
};

const char kBeamDescription[] = "h:高度;b:腿宽;d:腰厚;t:平均腿厚;r:内圆角半径;r1:边端圆角半径";

// Returns a fresh vector on each call, so the two beam types each get their own copy of the seven
// parameters.
std::vector<Parameter> beamParameters()
{
    return {{"x", "型号"}, {"h", "h(mm)"}, {"b", "b(mm)"}, {"d", "d(mm)"},
            {"t", "t(mm)"}, {"r", "r(mm)"}, {"r1", "r1(mm)"}};
}

// Order matters: an entry's position here is the typeIndex that the catalogue tables store, for
// example index 10 for both I-beam tables. The tube formula writes r for the parameter R; the
// calculator matches names without regard to letter case, as the test case "R * 2" with variable r
// shows.
std::vector<ProfileType> profileTypes()
{
    return {
        {"方钢", "a:边宽", "a*a", "2.gif", {{"a", "a(mm)"}}},
        {"圆角方钢", "a:边宽;r:圆角半径", "a*a-0.8584*r*r", nullptr, {{"a", "a(mm)"}, {"r", "r(mm)"}}},
        {"钢板、扁钢、带钢", "a:边宽;d:厚度", "a*d", nullptr, {{"a", "a(mm)"}, {"d", "d(mm)"}}},
        {"圆角扁钢", "a:边宽;d:厚度;r:圆角半径", "a*d-0.8584*r*r", nullptr,
         {{"a", "a(mm)"}, {"d", "d(mm)"}, {"r", "r(mm)"}}},
        {"圆钢、钢丝、圆盘条", "d:外径", "0.7854*d*d", "1.gif", {{"d", "d(mm)"}}},
        {"六角钢", "a:边宽", "0.866*a*a", "3.gif", {{"a", "a(mm)"}}},
        {"八角钢", "a:边宽", "0.8284*a*a", nullptr, {{"a", "a(mm)"}}},
        {"钢管", "R:外径;d:壁厚", "3.1416*d*(r-d)", nullptr, {{"R", "R(mm)"}, {"d", "d(mm)"}}},
        {"等边角钢", "d:边厚;b:边宽;r:内圆角半径;r1:边端圆角半径", "d*(2*b-d)+0.2146*(r*r-2*r1*r1)", "4.gif",
         {{"x", "型号"}, {"b", "b(mm)"}, {"d", "d(mm)"}, {"r", "r(mm)"}, {"r1", "r1(mm)"}}},
        {"不等边角钢", "d:边厚;b:边宽;Bb:长边宽;r:内圆角半径;r1:边端圆角半径",
         "d*(Bb+b-d)+0.2146*(r*r-2*r1*r1)", "5.gif",
         {{"x", "型号"}, {"Bb", "B(mm)"}, {"b", "b(mm)"}, {"d", "d(mm)"}, {"r", "r(mm)"}, {"r1", "r1(mm)"}}},
        {"工字钢", kBeamDescription, "h*d+2*t*(b-d)+0.8584*(r*r-r1*r1)", "6.gif", beamParameters()},
        {"槽钢", kBeamDescription, "h*d+2*t*(b-d)+0.4292*(r*r-r1*r1)", "cao.gif", beamParameters()},
    };
}

// QByteArray::split keeps empty parts and does not trim, so "a,,b" gives three parts and captions
// keep their spaces.
QList<QByteArray> splitCommas(const QByteArray &list)
{
    return list.split(',');
}

} // namespace

// Only stores the two folders; no file is read until a build method runs, and file names are
// resolved against these folders through QDir::filePath.
TMetalFactory::TMetalFactory(const QString &tableFolder, const QString &pictureFolder)
    : m_tables(tableFolder), m_pictures(pictureFolder)
{
}

std::unique_ptr<TshMatelDataList> TMetalFactory::NewCategory(const QByteArray &name)
{
    auto c = std::make_unique<TshMatelDataList>();
    c->Name = name;
    return c;
}

// The type gets exactly one formula, at index 0, and BuildProfileTypes later adds the parameters
// to that formula's calculator. UsageCount starts at 0.
std::unique_ptr<TshMatelType> TMetalFactory::NewProfileType(const QByteArray &name, const QByteArray &description,
                                                            const QByteArray &formula, double density,
                                                            double length)
{
    auto t = std::make_unique<TshMatelType>();
    t->Name = name;
    t->Description = description;
    t->P = density;
    t->L = length;
    t->UsageCount = 0;
    TshFormula *f = t->Formulas.Add(std::make_unique<TshFormula>());
    f->Text = formula;
    return t;
}

// Builds one type per profileTypes() entry, in order, so list positions match the catalogue's
// typeIndex values. If a picture cannot be loaded the exception leaves this function, and the
// unique_ptrs free the types built so far.
std::unique_ptr<tshmateltypelist> TMetalFactory::BuildProfileTypes()
{
    auto list = std::make_unique<tshmateltypelist>();
    for (const ProfileType &p : profileTypes()) {
        std::unique_ptr<TshMatelType> t =
            NewProfileType(G(p.name), G(p.description), G(p.formula), kTypeDensity, 1.0);
        if (p.picture) {
            const QString path = QDir(m_pictures).filePath(QString::fromLatin1(p.picture));
            if (!t->Picture.LoadFromFile(path))
                throw FactoryError(QStringLiteral("cannot read picture %1").arg(path));
        }
        // Each parameter is added with the default text "0", which AddParameter parses to 0.0
        // before it creates the variable.
        for (const Parameter &param : p.parameters)
            AddParameter(G(param.name), G(param.caption), t->Formulas.Items(0)->Calculator.Variables, "0");
        list->Add(std::move(t));
    }
    return list;
}

// Column 0 is always the hidden ModifyFlag, and the pairs follow from column 1 on. The loop takes
// parts two at a time while a partner exists, so a trailing odd part is ignored. For example,
// "d,d(mm),G,G(kg/m)" has 4 parts; i = 0 and 2 give the visible columns d and G.
std::unique_ptr<tshmatelData> TMetalFactory::NewTable(int typeIndex, const QByteArray &name, double density,
                                                      const QByteArray &columns)
{
    auto t = std::make_unique<tshmatelData>();
    t->Name = name;
    t->TypeIndex = typeIndex;
    t->Density = density;
    t->BuiltIn = 1;
    TshColumn *flag = t->Columns.Add();
    flag->Name = "ModifyFlag";
    flag->Caption = flag->Name;
    flag->Visible = 0;
    flag->Alignment = 0;
    const QList<QByteArray> parts = splitCommas(columns);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        TshColumn *c = t->Columns.Add();
        c->Name = parts[i];
        c->Caption = parts[i + 1];
        c->Visible = 1;
        c->Alignment = 1;
    }
    return t;
}

// The table names double as keys: NewBasicTable compares them to pick the text table that fills
// each one.
std::unique_ptr<TshMaterialList> TMetalFactory::BuildBasicData()
{
    auto list = std::make_unique<TshMaterialList>();
    list->Name = G("基本资料");
    list->Add(NewBasicTable(G("类,单位1,单位2,系数"), G("常用单位转换")));
    list->Add(NewBasicTable(G("材料名称,密度(g/cm3)"), G("常用密度")));
    return list;
}

// Unlike NewTable, columns lists only names, and each name also serves as the caption.
std::unique_ptr<TshMaterialData> TMetalFactory::NewBasicTable(const QByteArray &columns, const QByteArray &name)
{
    auto t = std::make_unique<TshMaterialData>();
    t->Name = name;
    TshColumn *flag = t->Columns.Add();
    flag->Name = "Modifyflag";
    flag->Visible = 0;
    const QList<QByteArray> names = splitCommas(columns);
    for (qsizetype i = 0; i < names.size(); ++i) {
        TshColumn *c = t->Columns.Add();
        c->Name = names[i];
        c->Caption = names[i];
        c->Visible = 1;
        // Only the last column gets alignment 1; for four names, only i = 3 does.
        c->Alignment = i + 1 == names.size() ? 1 : 0;
    }
    // A name other than the two known ones selects no file, and the table is returned with columns
    // but no rows.
    const bool units = name == G("常用单位转换");
    QString file;
    if (units)
        file = QStringLiteral("unit.txt");
    else if (name == G("常用密度"))
        file = QStringLiteral("P.txt");
    if (file.isEmpty())
        return t;
    const int shown = int(names.size());
    int lineNo = 0;
    for (const QList<QByteArray> &fields : readTable(file)) {
        ++lineNo;
        // The first visible column of the units table is filled with a constant rather than read
        // from the file, so the file needs one field fewer. For 4 names, shown is 4 and each line
        // needs at least 3 fields; extra fields, including the empty one after a final ";", are
        // ignored.
        const int fromFile = units ? shown - 1 : shown;
        if (fields.size() < fromFile)
            throw FactoryError(QStringLiteral("%1: row %2 has too few fields").arg(file).arg(lineNo));
        // The hidden flag column gets an empty value for every row, so all columns keep the same
        // length.
        t->Columns.Items(0)->AddValue(QByteArray());
        int col = 1;
        if (units)
            t->Columns.Items(col++)->AddValue(G("面积"));
        // col runs from 1 (or 2 for units) up to shown, and k walks the file fields from 0. For
        // units, columns 2 to 4 take fields 0 to 2.
        for (int k = 0; col <= shown; ++k, ++col)
            t->Columns.Items(col)->AddValue(fields[k]);
    }
    return t;
}

// The number is parsed before the variable is added, so a bad default throws and leaves variables
// unchanged.
void TMetalFactory::AddParameter(const QByteArray &name, const QByteArray &caption, TVariables &variables,
                                 const QByteArray &defaultText)
{
    double value;
    if (!TextToFloat(defaultText, value))
        throw FactoryError(QStringLiteral("parameter default is not a number"));
    TVariable *v = variables.Add();
    v->SetName(name);
    v->Caption = caption;
    v->SetValue(Variant::real(value));
}

// The tree is root, then one top category, then three categories holding their tables in array
// order. Each category is attached to top only after all its tables have loaded. If LoadRows
// throws, the category in progress and the root are freed along with it.
std::unique_ptr<TshMatelList> TMetalFactory::BuildCatalog()
{
    auto root = std::make_unique<TshMatelList>();
    root->Name = G("金属材料");
    TshMatelDataList *top = root->Add(NewCategory(G("黑色金属材料的尺寸与重量")));
    // tables is taken by reference as auto, so the range-for sees each array's real length.
    auto addCategory = [&](const char *name, const auto &tables) {
        std::unique_ptr<TshMatelDataList> category = NewCategory(G(name));
        for (const CatalogTable &ct : tables) {
            std::unique_ptr<tshmatelData> t = NewTable(ct.typeIndex, G(ct.name), kTableDensity, G(ct.columns));
            LoadRows(QString::fromLatin1(ct.file), *t);
            category->AddTable(std::move(t));
        }
        top->AddChild(std::move(category));
    };
    addCategory("型钢", kSections);
    addCategory("钢板", kPlates);
    addCategory("钢管", kTubes);
    return root;
}

// An empty category with no tables; it only carries the name.
std::unique_ptr<TshMatelDataList> TMetalFactory::BuildUserRoot()
{
    return NewCategory(G("自定义"));
}

// shown counts the visible columns, which for a NewTable table means every column except the flag.
// lineNo counts only non-blank lines, because readTable has already dropped the blank ones.
void TMetalFactory::LoadRows(const QString &fileName, tshmatelData &table)
{
    const int shown = table.Columns.VisibleCount();
    int lineNo = 0;
    for (const QList<QByteArray> &fields : readTable(fileName)) {
        ++lineNo;
        // Every line carries one field per shown column, then the empty
        // field after the final ";".
        if (fields.size() != shown + 1 || !fields.last().isEmpty())
            throw FactoryError(QStringLiteral("%1: row %2 has %3 fields, the table %4 columns")
                                   .arg(fileName).arg(lineNo).arg(fields.size() - 1).arg(shown));
        table.Columns.Items(0)->AddValue(QByteArray());
        // VisibleColumn(i) maps the i-th field to the i-th visible column, skipping the hidden
        // flag.
        for (int i = 0; i < shown; ++i)
            table.Columns.VisibleColumn(i)->AddValue(fields[i]);
    }
}

// Reads the whole file at once. lineNo counts every line, blank ones included, so errors give the
// line number in the file. Only the text after the first "=" is kept, so whatever precedes it is
// ignored, and any later "=" stays part of a field.
QList<QList<QByteArray>> TMetalFactory::readTable(const QString &fileName) const
{
    const QString path = QDir(m_tables).filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FactoryError(QStringLiteral("cannot open %1").arg(path));
    QList<QList<QByteArray>> rows;
    int lineNo = 0;
    for (const QByteArray &line : SplitLines(f.readAll())) {
        ++lineNo;
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            throw FactoryError(QStringLiteral("%1: line %2 has no \"=\"").arg(fileName).arg(lineNo));
        rows.append(SplitFields(line.mid(eq + 1)));
    }
    return rows;
}

// Blanks are all bytes up to 0x20, control bytes included. A quoted field may contain ";" and
// blanks, "" inside it gives one quote, and an unclosed quote runs to the end. A bare field stops
// at a blank or ";". A ";;" pair yields an empty field between them. For example, ` 10; "a;b" ;`
// gives "10", "a;b" and "".
QList<QByteArray> TMetalFactory::SplitFields(const QByteArray &text)
{
    QList<QByteArray> fields;
    // The text ends at its first NUL byte.
    const char *p = text.constData();
    const qsizetype nul = text.indexOf('\0');
    const char *end = p + (nul < 0 ? text.size() : nul);
    auto blank = [](char c) { return quint8(c) <= ' '; };
    while (p < end && blank(*p))
        ++p;
    while (p < end) {
        QByteArray field;
        if (*p == '"') {
            ++p;
            while (p < end) {
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += *p++;
            }
        } else {
            const char *start = p;
            while (p < end && quint8(*p) > ' ' && *p != ';')
                ++p;
            field = QByteArray(start, p - start);
        }
        fields.append(field);
        while (p < end && blank(*p))
            ++p;
        // The empty last field is added only when ";" is the very last byte. A blank after it
        // moves p + 1 off end, so no empty field is added, and LoadRows rejects such a line.
        if (p < end && *p == ';') {
            if (p + 1 == end)
                fields.append(QByteArray());
            do
                ++p;
            while (p < end && blank(*p));
        }
    }
    return fields;
}

} // namespace alloydex
