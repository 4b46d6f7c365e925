// The small panel of a capture-unit page that chooses which data group of
// the capture unit is captured, and opens the probe remapping dialog for
// it. It also carries the data group operations of scripts: select a data
// group, list its probes as comma-separated text, and remap probes (make
// bus, split, rename, restore, or a whole remapping file) through a hidden
// remapping dialog that commits each successful operation on its own.
// GUI thread only.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CfgDB;
class CfgDBCaptureUnit;
class DataProbesRemapping;
class QComboBox;
class QPushButton;
class ScriptCmdHandler;
class chDdDataGroupSelection;

class DataGroupSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DataGroupSelectionWidget(QWidget* parent = nullptr);
    ~DataGroupSelectionWidget() override;

    // The live project (not owned) and the capture unit's position in its
    // capture unit list.
    void SetCaptureUnit(CfgDB* project, int captureUnitIndex);
    // The capture unit at the position, looked up afresh: a remapping commit
    // replaces the project's capture unit records.
    CfgDBCaptureUnit* CaptureUnit() const;
    int CaptureUnitIndex() const { return captureUnitIndex; }
    // Brings the combo box in step with the capture unit's data groups
    // (without DataGroupChanged) and shows "Edit Probes" in the RTL flow
    // only.
    void Refresh();
    QString CurrentDataGroup() const;
    // The number of the data group of each combo box item, in item order.
    const QList<qint32>& GroupNumbers() const { return groupNumbers; }

    // Empty while the probes may be remapped; else why not: a work (an
    // insertion run, an ECO task) uses the project's records, which a
    // remapping replaces. The probe operations below then answer
    // RemapCode::ProjectInUse (the file ones an entry with this text), and
    // the edit button says it in a box.
    QString RemapRefusal() const;

    // Script operations. 0, or -1 when no item bears the name.
    int SelectDataGroup(const QString& name);
    // "Name,Width,Offset\n" and one "name,width,offset\n" line per signal;
    // 0x80010706 for an unknown data group.
    ZarRes GetProbes(const QString& dataGroupName, QString& text) const;
    // Probe operations on the combo box's data group, each committed when
    // it returns 0. A probe is named by its offset: the sum of the widths of
    // the probes before it, as GetProbes lists it; an offset inside a bus
    // names no probe. Codes: 0, 0x80010701 (no capture unit), 0x80010702
    // (no data group), 0x80010703 (MakeBus: a bit of the range is already
    // part of a bus), 0x80010704 (no probe at the offset, or the range runs
    // past the group's end), 0x80010705 (SplitBus: the probe is no bus; its
    // name is handed back).
    quint32 MakeBus(int offset, int width, const QString& busName, QString* outBusName = nullptr);
    quint32 RenameProbe(int offset, const QString& name);
    quint32 RestoreProbe(int offset, QString* outName = nullptr);
    quint32 SplitBus(int offset, QString* outBusName = nullptr);
    // A remapping file replayed on the named data group of this capture unit,
    // or (RenameProbes) on the first data group of the first capture unit
    // unless the file names its targets. Committed only when error-free.
    ZarRes RenameDataGroupProbes(const QString& dataGroupName, const QString& path);
    ZarRes RenameProbes(const QString& path);

    // The data group context of scripts; lives as long as the panel.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void DataGroupChanged(qint32 index);
    // A probe remapping committed from here (the dialog, a script, a
    // remapping file) replaced the project's capture unit records, those of
    // every capture unit: the pages bind again before anything else runs.
    void CaptureUnitsReplaced();
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_dataGroup_comboBox_currentIndexChanged(int index);
    void on_editProbes_pushButton_clicked();

private:
    quint32 RunRowOperation(const std::function<quint32(DataProbesRemapping&)>& operation);
    // The row of the combo box's data group whose probe starts at the
    // offset; -1 when none does. code gets the refusal when there is no
    // such row (or no group to look in).
    int RowAtOffset(int offset, quint32& code) const;
    ZarRes ApplyRemapFileOn(const QString& path, int dataGroupIndex);

    CfgDB* project = nullptr;  // not owned
    int captureUnitIndex = -1;
    QList<qint32> groupNumbers;
    QComboBox* dataGroupCombo;
    QPushButton* editProbesButton;
    std::unique_ptr<chDdDataGroupSelection> scriptContext;
};
