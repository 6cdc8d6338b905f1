#pragma once

#include "cases/casefile.h"
#include "cases/records.h"

#include <QList>
#include <QString>

// The case files as the customer and case manager handles them: their names, and the three
// operations its commands need (a copy under a new identity, renewed identity members, the
// identity members of an archive).
namespace cases {

// The case file of a case: dataFolder + the file name cust_id + prj_id + ".dbz" in upper case.
QString caseFilePath(const QString &dataFolder, const QString &custId, const QString &prjId);

// The identity rows of a case file: its CUSTOMER and PROJECTS members.
struct CaseIdentity
{
    QList<RowValues> customers;
    QList<RowValues> projects;
};

class CaseFileStore
{
public:
    virtual ~CaseFileStore() = default;

    // Writes target as a case file holding the test data of source (none when source is
    // empty or missing), every item given project's prj_id and a new item id, with customer
    // and project as its CUSTOMER and PROJECTS members. target appears only when complete;
    // a failure leaves no target and *err says why.
    [[nodiscard]] virtual bool writeCopy(const QString &source, const QString &target, const RowValues &customer,
                           const RowValues &project, QString *err) = 0;
    // Replaces the CUSTOMER and PROJECTS members of the case file path with these rows,
    // keeping every other member; a missing file becomes an archive of these two members.
    [[nodiscard]] virtual bool refreshMembers(const QString &path, const RowValues &customer, const RowValues &project,
                                QString *err) = 0;
    // The identity rows of the archive path (each member optional; rows marked deleted left
    // out). False with *err when the archive cannot be read.
    [[nodiscard]] virtual bool readIdentity(const QString &path, CaseIdentity &out, QString *err) = 0;
};

// The store on the program's ZIP component, staging below tempDir (a folder of one's own per
// operation, removed afterwards).
class ZipCaseFileStore final : public CaseFileStore
{
public:
    explicit ZipCaseFileStore(QString tempDir);
    bool writeCopy(const QString &source, const QString &target, const RowValues &customer,
                   const RowValues &project, QString *err) override;
    bool refreshMembers(const QString &path, const RowValues &customer, const RowValues &project,
                        QString *err) override;
    bool readIdentity(const QString &path, CaseIdentity &out, QString *err) override;

private:
    QString m_tempDir;
};

// The store on the case-file writer and loader: a copy is loaded into working cursors of its
// own (a missing source gives the default tree), renamed, and saved graded; the identity
// members are renewed from the data folder's live rows.
class SavedCaseFileStore final : public CaseFileStore
{
public:
    explicit SavedCaseFileStore(CaseFileFolders folders);
    bool writeCopy(const QString &source, const QString &target, const RowValues &customer,
                   const RowValues &project, QString *err) override;
    // The rows are read from the data folder by the ids of the file's name.
    bool refreshMembers(const QString &path, const RowValues &customer, const RowValues &project,
                        QString *err) override;
    bool readIdentity(const QString &path, CaseIdentity &out, QString *err) override;

private:
    CaseFileFolders m_folders;
};

} // namespace cases
