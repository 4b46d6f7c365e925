// The panel's selection anchor and the search of a wave by name.
//
// The anchor is the object last selected by a click or found by a name
// search; a name search starts after it (or before it, backwards) in the
// display list, so members of collapsed groups are never found.
#pragma once

#include <QString>
#include <QtGlobal>

class WavesCfg;

class WaveSelection
{
public:
    explicit WaveSelection(WavesCfg* cfg = nullptr) : cfg(cfg) {}

    void SetCfg(WavesCfg* newCfg)
    {
        cfg = newCfg;
        anchor = -1;
    }
    // The id of the anchor object, -1 when there is none.
    qint64 Anchor() const { return anchor; }
    void SetAnchor(qint64 objectId) { anchor = objectId; }

    // Clears every selection of the display list, then selects the next
    // (forward) or previous wave whose name matches text under the
    // find-signal flags of the configuration's search history. True, with
    // the anchor on the wave, when one was found; false leaves nothing
    // selected. Call with the configuration lock held or from the action
    // thread.
    bool FindName(const QString& text, bool forward);

    // Whether name matches text: lower-cased both unless matchCase; equal
    // with wholeWord, else name contains text.
    static bool NameMatches(const QString& name, const QString& text, bool wholeWord, bool matchCase);

private:
    WavesCfg* cfg;
    qint64 anchor = -1;
};
