/*
 * Keeps the shapes of a diagram in painting order and carries out what changes that list: adding,
 * freeing, reordering, grouping, copying and undoing. Shapes enter through Add, which makes the
 * collection their parent, and are removed through Take, which clears the parent and hands back
 * ownership. Undo works on whole lists: Snapshot has to run before a change, since Undo throws the
 * current shapes away and rebuilds them from the newest snapshot. Clipboard items and snapshots
 * are clones held outside the list, so later edits of the live shapes do not reach them.
 */
#include "diagrams.h"

#include "diagram/diagramlink.h"

#include <map>

int TDiagramGroupFactory::GetGroupId() {
    static int counter = 0;
    return ++counter;
}

// ---- clipboard ------------------------------------------------------------

void TDiagramClipboardHandler::Copy(const TCustomDiagram& diagram) {
    fPaste.clear();
    std::unique_ptr<TCustomDiagram> clone = diagram.Clone();
    clone->SetSelected(true);
    clone->MoveRect(10, 10);
    fPaste.push_back(std::move(clone));
}

void TDiagramClipboardHandler::CopyAllSelected(const TDiagrams& diagrams) {
    fPaste.clear();
    for (int i = 0; i < diagrams.Count(); ++i) {
        const TCustomDiagram* source = diagrams.GetDiagram(i);
        if (!source->Selected()) continue;
        std::unique_ptr<TCustomDiagram> clone = source->Clone();
        clone->SetParent(nullptr);
        clone->SetSelected(true);
        clone->MoveRect(10, 10);
        clone->GroupId = source->GroupId;
        fPaste.push_back(std::move(clone));
    }
}

void TDiagramClipboardHandler::Paste(TDiagrams& diagrams) const {
    // Each old group number gets one fresh number per paste, so pasted shapes stay grouped with
    // each other but not with their originals. With items of groups 3, 3 and 0 and the counter at
    // 5, the clones get 6, 6 and 0.
    std::map<int, int> groups;
    for (const auto& item : fPaste)
        if (item->GroupId != 0 && !groups.contains(item->GroupId))
            groups[item->GroupId] = TDiagramGroupFactory::GetGroupId();
    for (const auto& item : fPaste) {
        // A clone of the stored item is added, which leaves the item for further pastes.
        std::unique_ptr<TCustomDiagram> clone = item->Clone();
        clone->GroupId = item->GroupId != 0 ? groups[item->GroupId] : 0;
        diagrams.Add(std::move(clone));
    }
}

// ---- collection -----------------------------------------------------------

TDiagrams::TDiagrams(TCustomDiagramView* view) : fView(view) {}

TDiagrams::~TDiagrams() {
    fUndo.clear();
    // Shapes go one by one from the top, so links never see a freed shape.
    while (!fItems.empty())
        fItems.pop_back();
}

int TDiagrams::SelectedCount() const {
    int count = 0;
    for (const auto& item : fItems)
        if (item->Selected()) ++count;
    return count;
}

// Compares addresses and does not dereference diagram, so it also takes a pointer to a shape that
// is already freed; null gives −1.
int TDiagrams::IndexOf(const TCustomDiagram* diagram) const {
    for (int i = 0; i < Count(); ++i)
        if (fItems[i].get() == diagram) return i;
    return -1;
}

TCustomDiagram* TDiagrams::Add(std::unique_ptr<TCustomDiagram> diagram) {
    diagram->SetParent(this);
    fItems.push_back(std::move(diagram));
    fModified = true;
    return fItems.back().get();
}

std::unique_ptr<TCustomDiagram> TDiagrams::Take(int index) {
    std::unique_ptr<TCustomDiagram> taken = std::move(fItems[index]);
    fItems.erase(fItems.begin() + index);
    taken->SetParent(nullptr);
    return taken;
}

void TDiagrams::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    Delete(fItems[index].get());
}

void TDiagrams::Delete(TCustomDiagram* diagram) {
    if (diagram && diagram->OnDestroy) diagram->OnDestroy(diagram);
    // The handler may have removed the shape already.
    const int index = IndexOf(diagram);
    if (index >= 0) Take(index).reset();
}

void TDiagrams::RemoveAllSelected() {
    int i = Count() - 1;
    while (i >= 0) {
        if (i >= Count()) i = Count() - 1;
        if (i < 0) break;
        TCustomDiagram* diagram = fItems[i].get();
        if (!diagram->Selected()) {
            --i;
            continue;
        }
        if (diagram->OnDestroy) diagram->OnDestroy(diagram);
        // The handler may have removed shapes below this one: go on from
        // wherever the shape now stands.
        const int now = IndexOf(diagram);
        if (now >= 0) {
            Take(now).reset();
            // With five shapes and i at 3, a handler that removes shape 1 leaves this one at 2; it
            // is taken there and the walk goes on at 1.
            i = now - 1;
        } else {
            // The handler freed the shape itself. Bounding by Count() keeps i inside a list that
            // shrank further: i at 3 with 2 shapes left goes on at 1.
            i = std::min(i, Count()) - 1;
        }
    }
}

void TDiagrams::Clear() {
    // Take does not call OnDestroy, so clearing runs no handlers.
    while (!fItems.empty())
        Take(Count() - 1).reset();
    fUndo.clear();
    fModified = false;
}

void TDiagrams::Snapshot() {
    // A full stack drops its oldest snapshot to make room; a limit of 0 or less means no bound.
    if (fUndoLimit > 0 && static_cast<int>(fUndo.size()) >= fUndoLimit) fUndo.erase(fUndo.begin());
    auto item = std::make_unique<TUndoItem>();
    item->vSize = fVirtualSize;
    for (const auto& shape : fItems) {
        std::unique_ptr<TCustomDiagram> clone = shape->Clone();
        clone->SetParent(nullptr);
        std::pair<int, int> ends(-1, -1);
        // The ends are looked up on the live link, whose shapes are in fItems. A loose end gives
        // −1.
        if (auto* link = qobject_cast<TCustomDiagramLink*>(shape.get()))
            ends = {IndexOf(link->StartLink()->Diagram()), IndexOf(link->EndLink()->Diagram())};
        item->UndoItems.push_back(std::move(clone));
        item->LinkEnds.push_back(ends);
    }
    fUndo.push_back(std::move(item));
}

void TDiagrams::Undo() {
    if (fUndo.empty()) return;
    // The list must be empty before the clones go in: only then does position i match LinkEnds[i].
    while (!fItems.empty())
        Take(Count() - 1).reset();
    fModified = true;
    const TUndoItem& item = *fUndo.back();
    for (const auto& stored : item.UndoItems)
        Add(stored->Clone());
    // The stored links still name the shapes they were cloned from, which are
    // gone: attach them to the restored shapes at the same positions.
    for (int i = 0; i < Count(); ++i) {
        // A second pass is needed because a link may name a shape that stands after it in the
        // list.
        auto* link = qobject_cast<TCustomDiagramLink*>(fItems[i].get());
        if (!link) continue;
        const auto [start, end] = item.LinkEnds[i];
        link->StartLink()->SetDiagram(start >= 0 && start < Count() ? fItems[start].get() : nullptr);
        link->EndLink()->SetDiagram(end >= 0 && end < Count() ? fItems[end].get() : nullptr);
    }
    fVirtualSize = item.vSize;
    // item refers into fUndo, so the pop comes after its last use.
    fUndo.pop_back();
}

void TDiagrams::Duplicate(const TCustomDiagram* diagram) {
    if (!diagram) return;
    std::unique_ptr<TCustomDiagram> clone = diagram->Clone();
    clone->SetParent(nullptr);
    clone->SetRect(diagram->Left() + 10, diagram->Top() + 10, diagram->Right() + 10, diagram->Bottom() + 10);
    Add(std::move(clone));
}

void TDiagrams::Group() {
    // A new number replaces any earlier group of the selected shapes, so groups do not nest.
    const int id = TDiagramGroupFactory::GetGroupId();
    for (auto& item : fItems)
        if (item->Selected()) item->GroupId = id;
}

void TDiagrams::UnGroup() {
    for (auto& item : fItems)
        if (item->Selected()) item->GroupId = 0;
}

void TDiagrams::Lock() {
    for (int i = 0; i < Count(); ++i)
        if (fItems[i]->Selected()) fItems[i]->SetLocked(true);
}

void TDiagrams::UnLock() {
    for (int i = 0; i < Count(); ++i)
        if (fItems[i]->Selected()) fItems[i]->SetLocked(false);
}

void TDiagrams::BringToFront(TCustomDiagram* diagram) {
    const int index = IndexOf(diagram);
    if (index < 0) return;
    // Moved out by hand and not through Take, which would clear the shape's parent.
    std::unique_ptr<TCustomDiagram> taken = std::move(fItems[index]);
    fItems.erase(fItems.begin() + index);
    fItems.push_back(std::move(taken));
    fModified = true;
}

void TDiagrams::SentToBack(TCustomDiagram* diagram) {
    const int index = IndexOf(diagram);
    if (index < 0) return;
    std::unique_ptr<TCustomDiagram> taken = std::move(fItems[index]);
    fItems.erase(fItems.begin() + index);
    fItems.insert(fItems.begin(), std::move(taken));
    fModified = true;
}

void TDiagrams::Up(TCustomDiagram* diagram) {
    const int index = IndexOf(diagram);
    if (index < 0 || index + 1 >= Count()) return;
    std::swap(fItems[index], fItems[index + 1]);
}

void TDiagrams::Down(TCustomDiagram* diagram) {
    const int index = IndexOf(diagram);
    if (index <= 0) return;
    std::swap(fItems[index], fItems[index - 1]);
}

void TDiagrams::Paste() {
    fClipboard.Paste(*this);
}

void TDiagrams::CopySelected() {
    fClipboard.CopyAllSelected(*this);
}

void TDiagrams::SelectGroup(const TCustomDiagram* diagram) {
    for (auto& item : fItems)
        if (item.get() != diagram && !item->Selected() && item->GroupId == diagram->GroupId)
            item->SetSelected(true);
}
