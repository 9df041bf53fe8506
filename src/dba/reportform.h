// The schema report wizard: writes an RTF document that describes the schema
// of one open database from the template doc/Schema.rtf beside the program,
// then opens it.
#pragma once

#include "ui/wizardform.h"

#include <functional>
#include <memory>

class TBkSqlite3DB;
class TDbListFrame;
class TFileFrame;
class TSchemaReportData;

class TFormReport : public TWizardForm {
    Q_OBJECT
public:
    explicit TFormReport(QWidget* parent = nullptr);
    ~TFormReport() override;

    // Shows the wizard modally.
    static void ShowSchemaReport();

    // How a written report is opened; the desktop's program by default.
    using TDocumentOpener = std::function<void(const QString& fileName)>;
    static void SetDocumentOpener(TDocumentOpener opener);
    // The template beside the program.
    static QString TemplatePath();

    int pgReportSettings() const { return fSettingsId; }
    TDbListFrame* FrameDbList() const { return fDbList; }
    TFileFrame* FileFrame() const { return fFile; }
    TSchemaReportData* ReportData() const { return fData.get(); }
    // The report was started: Finish stays disabled.
    bool Done() const { return fDone; }

    // Finish writes the report and closes the wizard when it was written;
    // errors are shown and the wizard stays open.
    void accept() override;

private:
    bool Generate();

    std::unique_ptr<TSchemaReportData> fData;
    TDbListFrame* fDbList = nullptr;
    TFileFrame* fFile = nullptr;
    int fSettingsId = -1;
    bool fDone = false;
};
