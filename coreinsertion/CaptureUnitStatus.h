// The status panel of the capture unit page: whether the captured data can
// be streamed at the chosen sampling clock, what the four data-path modes of
// the standard IP allow (a table whose column the user may pick), and how
// evenly the data groups fill the widest one.
#pragma once

#include "common/ZarTableWidget.h"
#include "config/CfgDBCaptureUnit.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class CfgDBCaptureUnit;
class CfgDBLinkSettings;
class QGroupBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The table of the four modes: columns 1 to 4 for (ESF, LBO) = (0,0),
// (1,0), (0,1), (1,1); one of them is always selected.
class PerformanceTable : public ZarTableWidget
{
    Q_OBJECT
public:
    explicit PerformanceTable(QWidget* parent = nullptr);
    bool event(QEvent* event) override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void ValidateColumn(qint32* column);
    void DsEsfrChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

protected Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};

class ProgressLine : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);
    void SetName(const QString& text);
    void SetValueText(const QString& text);
    void SetRange(int min, int max);
    void SetValue(int value);
    int NameWidth() const;
    void SetNameWidth(int width);
    QString Name() const;
    QString ValueText() const;
    QProgressBar* Bar() const { return bar; }

private:
    QLabel* leftLabel;
    QProgressBar* bar;
    QLabel* rightLabel;
};

class StatusLine : public QWidget
{
    Q_OBJECT
public:
    enum Type { Information = 0, Warning = 1, Error = 2, Suggestion = 3 };
    explicit StatusLine(QWidget* parent = nullptr);
    void SetType(int type);
    int Type() const { return type; }
    void SetText(const QString& text);
    QString Text() const;

private:
    QLabel* iconLabel;
    QLabel* textLabel;
    int type = Information;
};

class CaptureUnitStatus : public QWidget
{
    Q_OBJECT
public:
    explicit CaptureUnitStatus(QWidget* parent = nullptr);

    void Update(CfgDBLinkSettings* linkSettings, CfgDBCaptureUnit* unit);
    void UpdateStreamingStatus();
    void SetIpType(int type);
    bool IsEsfColumnSelected() const;
    bool IsLboColumnSelected() const;
    PerformanceTable* Table() const { return table; }

    // The texts of the status lines of a row: 0 sampling clock, 2 data groups.
    QStringList Lines(int row) const;
    QList<ProgressLine*> ProgressLines() const;

Q_SIGNALS:
    void DsEsfrChanged();

public Q_SLOTS:
    void ValidateColumn(qint32* column);

private:
    void UpdatePerformanceTable();
    void UpdateDataGroupsEfficiency();
    void ShowStatusLines();
    void Add(int type, const QString& text) { messages.append({type, text}); }
    static void EmptyLayout(QVBoxLayout* layout);
    int CurrentColumn() const;

    CfgDBLinkSettings* linkSettings = nullptr;
    QPointer<CfgDBCaptureUnit> unit;
    QVBoxLayout* targetLayout = nullptr;
    QList<QPair<int, QString>> messages;
    PerformanceTable* table;
    int ipType = 0;

    QVBoxLayout* samplingClockLayout;
    QVBoxLayout* performanceLayout;
    QVBoxLayout* dataGroupsLayout;
    QLabel* performanceLabel;
    QWidget* performanceFrame;
    QLabel* dataGroupsLabel;
    QWidget* dataGroupsFrame;
};
