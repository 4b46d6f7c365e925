// The two small dialogs of the memory allocation panel: how to distribute
// the memory evenly, and the new size of one capture unit.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class DistributeEvenlyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DistributeEvenlyDialog(QWidget* parent = nullptr);
    bool BySize() const { return bySize; }
    bool BySamples() const { return bySamples; }

private Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_bySize_pushButton_clicked();
    void on_bySamples_pushButton_clicked();

private:
    bool bySize = false;
    bool bySamples = false;
};

class ResizeMemoryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ResizeMemoryDialog(QWidget* parent = nullptr);

    void SetAvailableMemory(int megabytes) { available = megabytes; }
    void SetCurrentSize(int megabytes) { current = megabytes; }
    bool Applied() const { return applied; }
    // The entered size; 0 when it is no number.
    int NewSize() const;

public Q_SLOTS:
    void newSizeChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void on_apply_pushButton_clicked();

private:
    int available = 0;
    int current = 0;
    bool applied = false;
    QLabel* currentSize;
    QLabel* availableMemory;
    QLabel* minimumSize;
    QLabel* maximumSize;
    QLineEdit* newSize;
    QPushButton* apply;
};
