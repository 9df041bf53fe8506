// The z-ordered shape collection of one diagram view, with its undo stack of
// whole-diagram snapshots, the internal clipboard and group numbers.
//
// The first shape is painted first (bottom), the last one last (top). The
// collection owns its shapes: removing a shape frees it.
#pragma once

#include "diagram/customdiagram.h"

#include <QSize>

#include <memory>
#include <vector>

class TCustomDiagramView;

// One snapshot: clones of every shape in list order and the virtual size.
// For each clone that is a link, the list positions of its start and end
// shapes at the time of the snapshot (−1: none), so that an undo can attach
// the restored links to the restored shapes.
struct TUndoItem {
    std::vector<std::unique_ptr<TCustomDiagram>> UndoItems;
    std::vector<std::pair<int, int>> LinkEnds;
    QSize vSize;
};

// The process-wide source of group numbers: 1, 2, 3, ..., never reused.
class TDiagramGroupFactory {
public:
    static int GetGroupId();
};

// The internal clipboard: prepared clones, private to the process.
class TDiagramClipboardHandler {
public:
    void ClearPaste() { fPaste.clear(); }
    void Copy(const TCustomDiagram& diagram);
    void CopyAllSelected(const TDiagrams& diagrams);
    void Paste(TDiagrams& diagrams) const;
    int ObjectsInPaste() const { return static_cast<int>(fPaste.size()); }

private:
    std::vector<std::unique_ptr<TCustomDiagram>> fPaste;
};

class TDiagrams {
public:
    explicit TDiagrams(TCustomDiagramView* view);
    ~TDiagrams();
    TDiagrams(const TDiagrams&) = delete;
    TDiagrams& operator=(const TDiagrams&) = delete;

    TCustomDiagramView* View() const { return fView; }
    bool Modified() const { return fModified; }
    void SetModified(bool value) { fModified = value; }

    int Count() const { return static_cast<int>(fItems.size()); }
    int SelectedCount() const;
    TCustomDiagram* GetDiagram(int index) const { return fItems.at(index).get(); }
    int IndexOf(const TCustomDiagram* diagram) const;
    // The last shape, or none.
    TCustomDiagram* Last() const { return fItems.empty() ? nullptr : fItems.back().get(); }

    // Appends the shape on top and makes this collection its parent.
    TCustomDiagram* Add(std::unique_ptr<TCustomDiagram> diagram);
    // Fires the shape's OnDestroy, then removes and frees it; an index outside
    // the list does nothing.
    void Delete(int index);
    // The same for a shape; a shape that is not in the list is not freed.
    void Delete(TCustomDiagram* diagram);
    // Deletes every selected shape, from the top down. OnDestroy handlers may
    // remove other shapes meanwhile.
    void RemoveAllSelected();
    // Frees every shape and every snapshot; Modified false.
    void Clear();
    void ClearUndo() { fUndo.clear(); }

    int UndoLimit() const { return fUndoLimit; }
    void SetUndoLimit(int value) { fUndoLimit = value; }
    int UndoCount() const { return static_cast<int>(fUndo.size()); }
    void Snapshot();
    // Restores the newest snapshot, with its links attached to the restored shapes.
    void Undo();

    // Adds a clone moved 10 page units right and down.
    void Duplicate(const TCustomDiagram* diagram);
    void Group();
    void UnGroup();
    void Lock();
    void UnLock();
    void BringToFront(TCustomDiagram* diagram);
    void SentToBack(TCustomDiagram* diagram);
    void Up(TCustomDiagram* diagram);
    void Down(TCustomDiagram* diagram);
    void Paste();
    void CopySelected();
    TDiagramClipboardHandler& Clipboard() { return fClipboard; }
    // Selects every other unselected shape of the same group.
    void SelectGroup(const TCustomDiagram* diagram);

    // The stored virtual size; a component of 0 means the view's own.
    QSize VirtualSize() const { return fVirtualSize; }
    void SetVirtualSize(QSize size) { fVirtualSize = size; }

private:
    std::unique_ptr<TCustomDiagram> Take(int index);

    TCustomDiagramView* fView;
    bool fModified = false;
    std::vector<std::unique_ptr<TCustomDiagram>> fItems;
    std::vector<std::unique_ptr<TUndoItem>> fUndo;
    int fUndoLimit = 32767;
    QSize fVirtualSize{0, 0};
    TDiagramClipboardHandler fClipboard;
};
