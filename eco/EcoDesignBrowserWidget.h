// The "Design Browser" of the ECO page: the cells, nets and buses of the
// design open in Vivado, loaded level by level as the user expands cells,
// filtered by the page's filter text, and the start of the drags that
// connect nets to available probe rows of the ECO table.
#pragma once

#include "EcoDesignBrowser.h"

#include "common/ZarRes.h"

#include <QPoint>
#include <QTreeView>
#include <QWidget>

#include <atomic>

class QLayout;
class QMimeData;
class EcoDesignBrowserWidget;

// The drag format between the browser and the ECO table: a 32-bit count and
// that many 64-bit node handles, valid only inside this process.
extern const char* const EcoBrowserNetsFormat;

class EcoDesignBrowserTreeView : public QTreeView
{
    Q_OBJECT
public:
    EcoDesignBrowserTreeView(EcoDesignBrowserWidget* browser, QWidget* parent = nullptr);

    EcoDesignBrowserWidget* Browser() const { return browser; }
    // The payload of a drag of the view's current selection.
    QMimeData* SelectionMimeData();
    static QMimeData* MakeMimeData(const EcoSelectedNets& nets);

Q_SIGNALS:
    void MapToSource(QModelIndexList* filteredIndices, QModelIndexList* sourceIndices);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EcoDesignBrowserWidget* browser;
    QPoint pressPosition;
};

class EcoDesignBrowserWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EcoDesignBrowserWidget(QWidget* parent = nullptr);
    ~EcoDesignBrowserWidget() override;

    void SetVivadoIntf(VivadoIntf* vivado);

    EcoDesignBrowserItem* Root() { return &root; }
    EcoDesignBrowserModel* Model() { return model; }
    EcoDesignBrowserFilter* Filter() { return filter; }
    // The tree view while connected, else null.
    EcoDesignBrowserTreeView* View() const { return view; }
    bool IsConnected() const { return connected; }
    // True when the node is part of the tree shown now: a dropped handle is
    // read only after this check.
    bool Contains(const EcoDesignBrowserItem* node) const;

    // Appends the nets of one node, runs of bits of one bus as one bus node
    // with a net per bit; names relative to the node.
    void AppendNets(EcoDesignBrowserItem* node, QStringList names);

public Q_SLOTS:
    void Refresh(bool vivadoConnected);
    void SetFilter(QString str);

Q_SIGNALS:
    void Busy(bool busy);
    void BackgroundRefreshDone(bool vivadoConnected);
    void VivadoConnected();
    void CheckIpEcoCompatibility();

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void expanded(const QModelIndex& index);
    void MapToSource(QModelIndexList* filteredIndices, QModelIndexList* sourceIndices);

private:
    void ShowNotConnected();
    void ShowTree();
    void ReplaceLayout(QLayout* layout);
    ZarRes LoadTop();
    ZarRes LoadChildCells(EcoDesignBrowserItem* node);
    ZarRes LoadNets(EcoDesignBrowserItem* node);
    // Child cells (or nets) of many nodes with one query.
    ZarRes LoadMany(const QList<EcoDesignBrowserItem*>& nodes, bool cells);
    void AppendCells(EcoDesignBrowserItem* node, const QStringList& names);
    QStringList Relative(const EcoDesignBrowserItem* node, QStringList names) const;
    QModelIndex IndexOf(EcoDesignBrowserItem* node) const;
    void AppendNode(EcoDesignBrowserItem* parent, EcoDesignBrowserItem* node);

    EcoDesignBrowserItem root;
    EcoDesignBrowserModel* model;
    EcoDesignBrowserFilter* filter;
    VivadoIntf* vivado = nullptr;
    EcoDesignQuery* query;
    EcoDesignBrowserTreeView* view = nullptr;
    std::atomic<bool> checkRunning{false};
    bool connected = false;
};
