// Frames the capture-memory allocation editor with Cancel and Apply. The
// caller fills the editor before exec and, when Apply was pressed, sends the
// allocation to the unit.
#pragma once

#include <QDialog>
#include <QMap>

class MemoryAllocationUi;

class LogicalUnitMemConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LogicalUnitMemConfigDialog(QWidget* parent = nullptr);
    ~LogicalUnitMemConfigDialog() override;

    bool Applied() const { return applied; }
    MemoryAllocationUi* Editor() const { return editor; }

    // Position of each editor entry (from 0, in entry order) to its size in
    // MBytes.
    QMap<int, quint32> MemoryConfig() const;

public Q_SLOTS:
    void Apply();

private:
    MemoryAllocationUi* editor;
    bool applied = false;
};
