// The settings frame of the test-data generator: the generator kind of one
// column and a page with that kind's values, written into the column's
// settings as they are edited.
#pragma once

#include "datagen/datagensettings.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QDateTimeEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TSQLEditorFrame;

// A line edit for one 64-bit integer.
class TInt64Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit TInt64Edit(QWidget* parent = nullptr);
    // 0 while the text is no integer.
    std::int64_t Value() const;
    void SetValue(std::int64_t value);
};

class TFrameGenSettings : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGenSettings(QWidget* parent = nullptr);

    // The settings shown and edited (not owned); null shows none.
    TDataGenSettings* Settings() const { return fSettings; }
    void SetSettings(TDataGenSettings* value);

    QComboBox* cbbGen() const { return fGen; }
    QStackedWidget* plSettings() const { return fPages; }
    QRadioButton* rbConstString() const { return fConstKind[0]; }
    QRadioButton* rbConstInteger() const { return fConstKind[1]; }
    QRadioButton* rbConstFloat() const { return fConstKind[2]; }
    QRadioButton* rbConstDate() const { return fConstKind[3]; }
    QLineEdit* edtString() const { return fString; }
    TInt64Edit* edtInteger() const { return fInteger; }
    QLineEdit* edtFloat() const { return fFloat; }
    QDateTimeEdit* edtDate() const { return fDate; }
    QListWidget* lstList() const { return fList; }
    QPushButton* ListButton(const char* name) const;
    QRadioButton* rbRandString() const { return fRandString; }
    QRadioButton* rbRandInteger() const { return fRandInteger; }
    QSpinBox* edtStrMin() const { return fStrMin; }
    QSpinBox* edtStrMax() const { return fStrMax; }
    TInt64Edit* edtIntMin() const { return fIntMin; }
    TInt64Edit* edtIntMax() const { return fIntMax; }
    TInt64Edit* edtSeqMin() const { return fSeqMin; }
    TInt64Edit* edtSeqMax() const { return fSeqMax; }
    TSQLEditorFrame* FrameSql() const { return fSql; }

    // The list actions.
    void AddListValue();
    void EditListValue();
    void RemoveListValue();
    void MoveListValue(int step);
    void LoadList(const QString& fileName);
    void SaveList(const QString& fileName);

signals:
    // The generator kind of the shown settings changed.
    void generatorChanged();

private:
    void BuildPages();
    void GeneratorPicked(int index);
    // Puts a page's defaults into its controls (and so, unlocked, into the settings).
    void ResetPage(TGeneratorType type);
    void ShowValues();
    void UpdateEnabled();
    // The control events write into the settings unless locked.
    bool Writable() const { return fSettings && fLock == 0; }
    void WriteConst();
    void WriteList();
    void WriteRandom();
    void WriteSequence();

    TDataGenSettings* fSettings = nullptr;
    int fLock = 0;
    QComboBox* fGen = nullptr;
    QStackedWidget* fPages = nullptr;
    QRadioButton* fConstKind[4] = {};
    QLineEdit* fString = nullptr;
    TInt64Edit* fInteger = nullptr;
    QLineEdit* fFloat = nullptr;
    QDateTimeEdit* fDate = nullptr;
    QListWidget* fList = nullptr;
    QWidget* fListButtons = nullptr;
    QRadioButton* fRandString = nullptr;
    QRadioButton* fRandInteger = nullptr;
    QWidget* fStrPanel = nullptr;
    QWidget* fIntPanel = nullptr;
    QSpinBox* fStrMin = nullptr;
    QSpinBox* fStrMax = nullptr;
    TInt64Edit* fIntMin = nullptr;
    TInt64Edit* fIntMax = nullptr;
    TInt64Edit* fSeqMin = nullptr;
    TInt64Edit* fSeqMax = nullptr;
    TSQLEditorFrame* fSql = nullptr;
};
