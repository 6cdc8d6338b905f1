#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace db { class DataSession; }
namespace expr { class Registry; }
namespace report { class Globals; }

// The serving company's images as program-wide layout variables, the stamps of a case's
// report, and pictures kept as bytes written out as files of the run's temporary folder
// (helperTempDir()).
namespace common {

// The program-wide variables of the report runs (the logo and stamp paths live here).
report::Globals &programGlobals();

// The seven image variables, in the order of the company screen.
const QStringList &logoVariableNames();

// Opens tb_co (lookup data folder) shared and read-only under a free alias and sets the
// seven image variables in globals to the trimmed paths of the first company whose name
// begins with companyName (an empty name: the first company); all seven empty when no
// company matches or the table cannot be read. The caller's current table is restored.
void set_pub_logo_imgs(db::DataSession &s, const QString &companyName,
                       report::Globals &globals = programGlobals());
// Removes the seven variables.
void release_pub_logo_imgs(report::Globals &globals = programGlobals());

// The stamp fields of a case row.
struct CaseStamps
{
    bool found = false;
    int approved = 0;
    int prt_s_x = 0, prt_s_x_tp = 0, prt_s_t = 0, prt_s_t_tp = 0;
    int prt_s_ee = 0, prt_s_ap = 0, prt_s_tech = 0;
};
// The row of prj_id caseId of `projects` (the session's when open, else the lookup data
// folder's); found false when there is none.
CaseStamps caseStamps(db::DataSession &s, const QString &caseId);
// The stamp path for title on a case: "" when the case was not found or not approved, the
// title is not one of the known ones, its switch is off, the variable (read through
// variable; "" when it does not exist) is empty, or its file does not exist.
QString reportStampPath(const QString &title, const CaseStamps &stamps,
                        const std::function<QString(const QString &name)> &variable);
QString GetReportStamp(db::DataSession &s, const QString &title, const QString &caseId,
                       const report::Globals &globals = programGlobals());

// Writes data to path unless a file of that name exists and returns the full path; "" when
// data are empty or the path does not lie inside the temporary folder (a relative path is
// taken there; an absolute one must already point inside it). Fails when the file cannot be
// written.
base::Result<QString> dat2img(const QByteArray &data, const QString &path);

// Largest picture file SetHiImg loads, in bytes, and largest side in pixels.
inline constexpr qint64 kMaxPictureBytes = 64LL * 1024 * 1024;
inline constexpr int kMaxPictureSide = 16384;

// One marker box: position and size in the picture's pixels, colour as red + 256 * green +
// 65536 * blue, line width in pixels.
struct MarkerBox
{
    int left = 0, top = 0, width = 0, height = 0;
    int colour = 0;
    int lineWidth = 1;
};
// Entries separated by ";", each six whole numbers separated by ","; entries with fewer
// numbers are left out.
QList<MarkerBox> parseMarkerBoxes(const QString &boxes);
// Draws the outline of each box: bands lineWidth pixels wide centred on the box's edges
// (the extra pixel of an even width lies above or left of the edge).
void drawMarkerBoxes(QImage &image, const QList<MarkerBox> &boxes);

// The picture of a thermal-imaging item: "" for an empty source name. The file temporary
// folder + key + "_" + kind + "." + the extension of the source name's own file name (each
// made safe by VFN) is written from data unless it exists. With boxes, the picture is loaded,
// the boxes drawn and the result saved as key + "_" + kind + "_.BMP", whose path is given;
// otherwise the picture file's path. Fails (with a message naming the file) when a file
// cannot be written or the picture cannot be loaded within the size limits.
base::Result<QString> SetHiImg(const QString &key, const QString &kind, const QString &sourceName,
                               const QByteArray &data, const QString &boxes);
// The two files SetHiImg writes for key, kind and source name: the picture copy and the copy
// with boxes ("_.BMP"); both empty for an empty source name or without a temporary folder.
struct HiImgFiles
{
    QString picture;
    QString boxed;
};
HiImgFiles hiImgFiles(const QString &key, const QString &kind, const QString &sourceName);

// Registers GetReportStamp, dat2img and SetHiImg. GetReportStamp reads the image variables
// through the context (a variable that does not exist counts as empty) and the case through
// the context's data session; where dat2img or SetHiImg fail the call fails with their message
// (a layout prints it empty and records the message).
void registerImageFunctions(expr::Registry &registry);

} // namespace common
