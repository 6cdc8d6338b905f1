#include "common/images.h"

#include "common/cycles.h"
#include "common/lookups.h"
#include "common/tablehelpers.h"
#include "datafixture.h"

#include "expr/functions.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace common;
using namespace commonTest;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Sets the helpers' temporary folder to a fresh one for the life of the object.
class TempFolder
{
public:
    TempFolder() { setHelperFolders(QString(), m_dir.path()); }
    ~TempFolder() { setHelperFolders(QString(), QString()); }
    QString path() const { return QDir::cleanPath(m_dir.path()); }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
};

QByteArray picture(int w, int h, QRgb colour, const char *format = "PNG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString globalText(const report::Globals &g, const QString &name)
{
    const auto v = g.get(name);
    return v ? v->toString() : QStringLiteral("<none>");
}

} // namespace

TEST(CompanyImages, SetFromTheFirstCompanyWhoseNameBeginsAlikeAndReleased)
{
    DataFolder data;
    Row first{{"name", u("甲公司")}}, second{{"name", u("乙公司")}};
    for (const QString &v : logoVariableNames()) {
        first.append({v, db::Value(QStringLiteral("  /p/a_") + v + QStringLiteral("  "))});
        second.append({v, db::Value(QStringLiteral("/p/b_") + v)});
    }
    ASSERT_TRUE(data.table("tb_co", {first, second}));

    struct Case { const char *name; const char *prefix; };
    const Case cases[] = {{"", "/p/a_"}, {"乙", "/p/b_"}, {"甲公司", "/p/a_"}, {"丙", nullptr}};
    db::DataSession s;
    ASSERT_TRUE(cursor(s, "customer", "work", {{{"cust_id", "1"}}, {{"cust_id", "2"}}}));
    s.table("work")->goTo(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report::Globals g;
        const SessionState before = stateOf(s);
        set_pub_logo_imgs(s, u(c.name), g);
        EXPECT_EQ(stateOf(s), before);
        for (const QString &v : logoVariableNames())
            EXPECT_EQ(globalText(g, v), c.prefix ? QString::fromLatin1(c.prefix) + v : QString()) << v.toStdString();
        release_pub_logo_imgs(g);
        for (const QString &v : logoVariableNames())
            EXPECT_FALSE(g.contains(v));
    }
}

namespace {

struct StampRule
{
    const char *title;
    const char *switchField;   // null: no switch
    const char *kindField;     // null: one stamp only
    const char *stamp;         // the stamp without kind, or the one of kind 2
    const char *otherStamp;    // the stamp of any other kind
};

const StampRule kStampRules[] = {
    {"檢驗章或公司章", "prt_s_x", "prt_s_x_tp", "logo_co_s", "logo_chk_s"},
    {"檢驗章或公司章(檢測報表)", "prt_s_t", "prt_s_t_tp", "logo_co_s", "logo_chk_s"},
    {"電機技師章", "prt_s_ee", nullptr, "logo_ee_s", nullptr},
    {"審核章", "prt_s_ap", nullptr, "logo_am_s", nullptr},
    {"技術員章", "prt_s_tech", nullptr, "logo_mw_s", nullptr},
    {"發票章標誌圖", nullptr, nullptr, "logo_inv_s", nullptr},
    {"檢驗章標誌圖", nullptr, nullptr, "logo_chk_s", nullptr},
    {"其他章", nullptr, nullptr, nullptr, nullptr},
};

} // namespace

TEST(ReportStamps, FollowApprovalSwitchesKindsAndFiles)
{
    DataFolder data;
    TempFolder temp;
    report::Globals present, missing;
    for (const QString &v : logoVariableNames()) {
        const QString path = temp.file(v + QStringLiteral(".png"));
        ASSERT_TRUE(writeFile(path, picture(2, 2, qRgb(0, 0, 0))));
        present.set(v, db::Value(path));
        missing.set(v, db::Value(temp.file(QStringLiteral("gone_") + v)));
    }
    QList<Row> cases;
    int n = 0;
    struct Expect { QString id; int rule; bool approved; bool on; int kind; };
    QList<Expect> expects;
    for (int r = 0; r < int(std::size(kStampRules)); ++r)
        for (bool approved : {false, true})
            for (bool on : {false, true})
                for (int kind : {0, 1, 2}) {
                    const QString id = QStringLiteral("P%1").arg(++n);
                    Row row{{"prj_id", id}, {"approved", approved ? 1 : 0}};
                    for (const char *f : {"prt_s_x", "prt_s_t", "prt_s_ee", "prt_s_ap", "prt_s_tech"})
                        row.append({QLatin1String(f), db::Value(on ? 1 : 0)});
                    row.append({"prt_s_x_tp", kind});
                    row.append({"prt_s_t_tp", kind});
                    cases.append(row);
                    expects.append({id, r, approved, on, kind});
                }
    ASSERT_TRUE(data.table("projects", cases));

    db::DataSession s;
    for (const Expect &e : expects) {
        const StampRule &rule = kStampRules[e.rule];
        SCOPED_TRACE(std::string(rule.title) + " " + e.id.toStdString());
        QString wanted;
        if (e.approved && rule.stamp && (!rule.switchField || e.on))
            wanted = QLatin1String(rule.kindField && e.kind != 2 ? rule.otherStamp : rule.stamp);
        const QString title = u(rule.title);
        EXPECT_EQ(GetReportStamp(s, title, e.id, present),
                  wanted.isEmpty() ? QString() : globalText(present, wanted));
        EXPECT_EQ(GetReportStamp(s, title, e.id, missing), QString());
        EXPECT_EQ(GetReportStamp(s, title, e.id, report::Globals()), QString());
    }
    EXPECT_EQ(GetReportStamp(s, u("發票章標誌圖"), QStringLiteral("NOSUCH"), present), QString());
    EXPECT_TRUE(s.aliases().isEmpty());
}

TEST(StoredPictures, Dat2imgWritesOnlyInsideTheTemporaryFolder)
{
    TempFolder temp;
    const QByteArray one = picture(3, 3, qRgb(1, 2, 3));
    struct Case { const char *name; QString path; QByteArray data; QString result; };
    const Case cases[] = {
        {"relative name", QStringLiteral("sign.jpg"), one, temp.path() + QStringLiteral("/sign.jpg")},
        {"relative folder", QStringLiteral("sub/sign.jpg"), one, temp.path() + QStringLiteral("/sub/sign.jpg")},
        {"absolute inside", temp.file(QStringLiteral("abs.jpg")), one, temp.path() + QStringLiteral("/abs.jpg")},
        {"climbs out", QStringLiteral("../out.jpg"), one, QString()},
        {"absolute outside", QDir::cleanPath(temp.path() + QStringLiteral("/../elsewhere.jpg")), one, QString()},
        {"backslashes climbing", QStringLiteral("..\\..\\out.jpg"), one, QString()},
        {"no data", QStringLiteral("empty.jpg"), QByteArray(), QString()},
        {"no name", QString(), one, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        base::Result<QString> r = dat2img(c.data, c.path);
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        EXPECT_EQ(r.value(), c.result);
        if (!c.result.isEmpty()) {
            QFile f(c.result);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.data);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(temp.path() + QStringLiteral("/../out.jpg"))));
    // A file that exists is kept.
    ASSERT_TRUE(dat2img(QByteArray("other"), QStringLiteral("sign.jpg")).ok());
    QFile f(temp.file(QStringLiteral("sign.jpg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), one);
}

TEST(ThermalPictures, BoxesAreDrawnInTheirColourAndWidth)
{
    TempFolder temp;
    const QByteArray white = picture(200, 100, qRgb(255, 255, 255));
    base::Result<QString> r = SetHiImg("P1I1", "A", "C:\\pics\\hot.png", white, "10,20,100,50,255,2");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.value(), temp.file(QStringLiteral("P1I1_A_.BMP")));
    EXPECT_TRUE(QFileInfo::exists(temp.file(QStringLiteral("P1I1_A.png"))));
    QImage img(r.value(), "BMP");
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.size(), QSize(200, 100));

    const QRgb red = qRgb(255, 0, 0), bg = qRgb(255, 255, 255);
    // Across each edge: the band of two pixels is red, its neighbours are not.
    struct Probe { const char *what; int x, y; QRgb colour; };
    const Probe probes[] = {
        {"above top", 50, 18, bg}, {"top", 50, 19, red}, {"top", 50, 20, red}, {"below top", 50, 21, bg},
        {"left of left", 8, 40, bg}, {"left", 9, 40, red}, {"left", 10, 40, red}, {"right of left", 11, 40, bg},
        {"above bottom", 50, 68, bg}, {"bottom", 50, 69, red}, {"bottom", 50, 70, red}, {"below bottom", 50, 71, bg},
        {"left of right", 108, 40, bg}, {"right", 109, 40, red}, {"right", 110, 40, red}, {"right of right", 111, 40, bg},
        {"corner", 9, 19, red}, {"inside", 60, 45, bg}, {"outside", 150, 90, bg},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour) << p.what << " " << p.x << "," << p.y;

    // Several boxes: colours by red + 256 green + 65536 blue, one pixel wide.
    r = SetHiImg("P1I2", "B", "cold.png", white, "0,0,10,10,65280,1;50,50,20,20,16711680,1;bad");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    img = QImage(r.value(), "BMP");
    EXPECT_EQ(img.pixel(5, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(5, 1), bg);
    EXPECT_EQ(img.pixel(60, 50), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(70, 60), qRgb(0, 0, 255));
}

TEST(ThermalPictures, ThePictureIsWrittenOncePerRun)
{
    TempFolder temp;
    const QByteArray white = picture(40, 40, qRgb(255, 255, 255));
    const QByteArray black = picture(40, 40, qRgb(0, 0, 0));
    ASSERT_TRUE(SetHiImg("K", "A", "x.png", white, "1,1,5,5,255,1").ok());
    base::Result<QString> again = SetHiImg("K", "A", "x.png", black, "1,1,5,5,255,1");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(QImage(again.value()).pixel(20, 20), qRgb(255, 255, 255));   // still the first picture

    // Once the page deletes the file, the next call writes the new picture.
    ASSERT_TRUE(QFile::remove(temp.file(QStringLiteral("K_A.png"))));
    again = SetHiImg("K", "A", "x.png", black, "1,1,5,5,255,1");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(QImage(again.value()).pixel(20, 20), qRgb(0, 0, 0));
}

TEST(ThermalPictures, PlainPicturesNamesAndFailures)
{
    TempFolder temp;
    const QByteArray white = picture(10, 10, qRgb(255, 255, 255));
    struct Case { const char *what; QString key, kind, source; QByteArray data; QString boxes; bool ok; QString path; };
    const Case cases[] = {
        {"empty boxes", "P1", "AX", "a/b/c.png", white, "", true, temp.file("P1_AX.png")},
        {"no source", "P1", "B", "", white, "1,1,2,2,0,1", true, QString()},
        {"only the own extension", "P2", "A", "C:\\x.y\\pic.j:pg", white, "", true, temp.file(u("P2_A.j：pg"))},
        {"no extension", "P3", "A", "C:\\dir.d\\pic", white, "", true, temp.file("P3_A")},
        {"key cannot climb", "../../P4", "A", "p.png", white, "", true, temp.file(u("..／..／P4_A.png"))},
        {"not a picture", "P5", "A", "p.png", QByteArray("not a picture"), "1,1,2,2,0,1", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        base::Result<QString> r = SetHiImg(c.key, c.kind, c.source, c.data, c.boxes);
        ASSERT_EQ(r.ok(), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(r.error().isEmpty());
            continue;
        }
        EXPECT_EQ(r.value(), c.path);
        if (!c.path.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(c.path));
        }
    }
    EXPECT_EQ(QDir(QDir::cleanPath(temp.path() + "/..")).entryList({"P4*"}).size(), 0);
}

TEST(ThermalPictures, TooLargeAPictureIsRefused)
{
    TempFolder temp;
    QImage big(kMaxPictureSide + 1, 1, QImage::Format_Mono);
    big.fill(0);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(big.save(&buf, "PNG"));
    base::Result<QString> r = SetHiImg("W", "A", "w.png", bytes, "0,0,1,1,0,1");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().indexOf(u("太大")), -1);
}

TEST(ImageLayouts, LogoAndStampsPrintAndTheLayoutRunsWithTheVariablesReleased)
{
    DataFolder data;
    TempFolder temp;
    Row company{{"name", u("甲公司")}, {"p_no2", "A100"}};
    for (const QString &v : logoVariableNames()) {
        const QString path = temp.file(v + QStringLiteral(".png"));
        ASSERT_TRUE(writeFile(path, picture(4, 4, qRgb(0, 0, 0))));
        company.append({v, db::Value(path)});
    }
    ASSERT_TRUE(data.table("tb_co", {company}));
    ASSERT_TRUE(data.table("employee", {{{"emp_id", "E1"}, {"emp_name", u("王一")}}}));
    ASSERT_TRUE(data.table("projects", {{{"prj_id", "P1"}, {"approved", 1}, {"prt_s_ee", 1}}}));

    expr::Registry reg;
    expr::registerStandardFunctions(reg);
    registerLookupFunctions(reg);
    registerImageFunctions(reg);
    registerCycleFunctions(reg);

    db::DataSession s;
    ASSERT_TRUE(data.open(s, "projects"));
    setTreeSession(&s);

    report::Layout layout;
    layout.name = QStringLiteral("stamps");
    auto pictureOf = [](const QString &expression, double x) {
        report::ReportObject o;
        o.type = report::ObjectType::Picture;
        o.pictureSource = report::PictureSource::PathExpression;
        o.expression = expression;
        o.rect = QRectF(x, 0, 20, 20);
        return o;
    };
    auto fieldOf = [](const QString &expression, double y) {
        report::ReportObject o;
        o.type = report::ObjectType::Field;
        o.expression = expression;
        o.rect = QRectF(0, y, 80, 5);
        return o;
    };
    layout.bands.append(report::Band{report::BandType::Detail, 50, QString(), {
        pictureOf(QStringLiteral("iif(type('logo') = 'C', logo, '')"), 0),
        pictureOf(u("GetReportStamp('電機技師章', prj_id)"), 25),
        pictureOf(u("GetReportStamp('審核章', prj_id)"), 50),   // its switch is off
        pictureOf(u("GetReportStamp('發票章標誌圖', prj_id)"), 75),
        fieldOf(QStringLiteral("GetCoNameByPno2('A100')"), 25),
        fieldOf(QStringLiteral("get_emp_name('E1')"), 30),
        fieldOf(QStringLiteral("GetCycleDesc(8)"), 35),
    }});

    auto run = [&](report::Globals &g) {
        report::TableDataSource source(s, QStringLiteral("projects"));
        report::RenderOptions options;
        options.globals = &g;
        options.functions = &reg;
        return report::render(layout, source, options);
    };
    auto imagesAt = [](const report::RenderResult &r) {
        QList<double> xs;
        for (const report::Primitive &p : r.document.pages.value(0).items)
            if (p.kind == report::Primitive::Kind::Image)
                xs << p.rect.x();
        return xs;
    };
    auto textsOf = [](const report::RenderResult &r) {
        QStringList out;
        for (const report::Primitive &p : r.document.pages.value(0).items)
            if (p.kind == report::Primitive::Kind::Text)
                out << p.text.trimmed();
        return out;
    };

    report::Globals g;
    set_pub_logo_imgs(s, u("甲"), g);
    const report::RenderResult printed = run(g);
    ASSERT_TRUE(printed.ok()) << printed.message.toStdString();
    EXPECT_TRUE(printed.warnings.isEmpty()) << printed.warnings.join("\n").toStdString();
    ASSERT_EQ(printed.document.pages.size(), 1);
    const QList<double> xs = imagesAt(printed);
    ASSERT_EQ(xs.size(), 3);   // logo, engineer's stamp, invoice stamp; not the reviewer's
    EXPECT_DOUBLE_EQ(xs.at(1) - xs.at(0), 25);
    EXPECT_DOUBLE_EQ(xs.at(2) - xs.at(0), 75);
    EXPECT_EQ(textsOf(printed), (QStringList{u("甲公司"), u("王一"), u("每年一次")}));

    release_pub_logo_imgs(g);
    const report::RenderResult bare = run(g);
    ASSERT_TRUE(bare.ok()) << bare.message.toStdString();
    EXPECT_TRUE(bare.warnings.isEmpty()) << bare.warnings.join("\n").toStdString();
    EXPECT_TRUE(imagesAt(bare).isEmpty());
    EXPECT_EQ(textsOf(bare), (QStringList{u("甲公司"), u("王一"), u("每年一次")}));
    setTreeSession(nullptr);
}
