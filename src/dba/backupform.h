// The backup and restore wizards: the engine's online copy of an open
// database's main database into a file, or of a file into it, with a
// percentage and Cancel while the engine copies. An encrypted database is
// copied with its key, so its copy never reaches the disk in clear.
#pragma once

#include "ui/wizardform.h"

class QLabel;
class QProgressBar;
class TBkSqlite3DB;
class TDbListFrame;
class TFileFrame;

class TOnlineCopyForm : public TWizardForm {
    Q_OBJECT
public:
    // The chosen database (the list's).
    TBkSqlite3DB* DB() const;
    // A database given here is selected and cannot be changed; nullptr
    // leaves the list free.
    void SetDB(TBkSqlite3DB* value);

    TDbListFrame* DbList() const { return fDbList; }
    TFileFrame* FileFrame() const { return fFile; }
    QLabel* lblWork() const { return fWorkLabel; }
    QProgressBar* pbProgress() const { return fProgress; }
    int SettingsPage() const { return fSettingsId; }
    int WorkPage() const { return fWorkId; }

    // The bar's position for the copy's progress: the share of pages copied;
    // 100 when the source has no pages.
    static int Percent(int remaining, int pageCount);

protected:
    struct TTexts {
        const char* caption;
        const char* settingsName;
        const char* settingsTitle;
        const char* workName;
        const char* workTitle;
        const char* dbLabel;
        const char* fileLabel;
        const char* working;
        const char* cancelled;
        const char* failed;
        const char* succeeded;
    };
    TOnlineCopyForm(const TTexts& texts, bool restore, QWidget* parent);

    void Execute(int id) override;

private:
    TTexts fTexts;
    bool fRestore;
    TDbListFrame* fDbList = nullptr;
    TFileFrame* fFile = nullptr;
    QLabel* fWorkLabel = nullptr;
    QProgressBar* fProgress = nullptr;
    int fSettingsId = -1;
    int fWorkId = -1;
};

class TFormBackup : public TOnlineCopyForm {
    Q_OBJECT
public:
    explicit TFormBackup(QWidget* parent = nullptr);
};

class TFormRestore : public TOnlineCopyForm {
    Q_OBJECT
public:
    explicit TFormRestore(QWidget* parent = nullptr);
};

void ShowBackupWizard(TBkSqlite3DB* db);
void ShowRestoreWizard(TBkSqlite3DB* db);
