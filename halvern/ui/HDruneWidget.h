// The unit card: one unit record (name, address, state) in the Available
// list (kind 1, name and address editable) or in the Selected list (kind
// 2, with the unit's IPs in a collapsible IP section). The card changes its
// own unit record; everything about the lists, the other card of the unit,
// the project or the capture leaves as an action.
#pragma once

#include "halvern/HAction.h"

#include "common/ZarLog.h"

#include <QPoint>
#include <QWidget>

class HalvernCfg;
class HDrune;
class HIp;
class HIpListLayout;
class HIpWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ZarIpv4LineEdit;

// The collapsible "Selected IPs" section of a selected unit's card, with an
// "Add IP" mark in its header.
class IpSection : public QWidget
{
    Q_OBJECT
public:
    explicit IpSection(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const;
    // The section's content; the section takes the layout.
    void SetContentLayout(QLayout* layout);
    void SetHeaderLineVisible(bool visible);
    bool IsExpanded() const;
    void Expand();
    void Collapse();
    // Fits the content's height to what its layout asks for.
    void UpdateHeights();
    QLabel* AddMark() const { return addMark; }
    QToolButton* ToggleButton() const { return toggle; }

Q_SIGNALS:
    void Action(HAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    HActionEmit emitter;
    QToolButton* toggle;
    QFrame* headerLine;
    QLabel* addMark;
    QWidget* content;
};

class HDruneWidget : public QWidget
{
    Q_OBJECT
public:
    enum Kind : qint32 { NoKind = 0, AvailableCard = 1, SelectedCard = 2 };

    explicit HDruneWidget(HalvernCfg* project, QWidget* parent = nullptr);
    HDruneWidget(HalvernCfg* project, qint32 kind, QWidget* parent = nullptr);
    ~HDruneWidget() override;

    qint32 CardKind() const { return kind; }
    HDrune* Drune() const { return drune; }
    void SetDrune(HDrune* value);
    void UpdateState();
    // As if typed by the user.
    void SetName(const QString& name);
    void SetAddress(const QHostAddress& address);
    void RecheckState();
    void AddIp(const QString& name, const QString& projectFile, qint32 slot, qint32 connector);
    void AddNewIp();
    void AppendIpCard(HIp* ip);
    void RemoveIpCard(int position);
    HIpWidget* IpCardAt(int position) const;
    int IpCardCount() const;
    void ShowIps();
    void HideIps();
    // Serves the IP add and remove actions meant for this card and the
    // colour refresh after a design project was read.
    void HandleIpAction(HAction* action);
    // Stops reacting to the editors (and those of the IP cards): a window
    // being torn down moves the focus out of them, and an edit handled then
    // would reach records that are gone.
    void DetachEditors();

    IpSection* Section() const { return ipSection; }
    QLineEdit* NameEdit() const { return nameEdit; }
    ZarIpv4LineEdit* AddressEdit() const { return addressEdit; }
    QLabel* NameLabel() const { return nameLabel; }
    QLabel* AddressLabel() const { return addressLabel; }
    QLabel* StateLabel() const { return stateLabel; }
    QLabel* CloseMark() const { return closeMark; }

Q_SIGNALS:
    void Action(HAction* action);
    void GetListId(qint32* id);
    void GetItemIndex(HDrune* mDrune, qint32* index);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private Q_SLOTS:
    void on_druneName_lineEdit_editingFinished();
    void on_ipAddress_lineEdit_editingFinished();
    void on_recheckDruneState_pushButton_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void ApplyKind();
    void ShowState(bool logChange);
    void UpdateSectionTitle();
    // The first other unit of the Available list at that address, or null.
    HDrune* AddressUser(const QHostAddress& address) const;
    bool CloseMarkHit(const QPoint& globalPos) const;
    qint32 ListId();
    qint32 ItemIndex();

    HalvernCfg* project;
    qint32 kind = NoKind;
    HDrune* drune = nullptr;
    HIpListLayout* ipLayout = nullptr;
    QPoint dragStart;
    HActionEmit emitter;
    bool editing = false;
    bool firstShow = true;

    QFrame* outerFrame = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* addressLabel = nullptr;
    ZarIpv4LineEdit* addressEdit = nullptr;
    QLabel* stateLabel = nullptr;
    QPushButton* recheckButton = nullptr;
    IpSection* ipSection = nullptr;
    QLabel* closeMark = nullptr;
};
