/*
 * Fills an RTF template with data in two passes. Parsing turns the text into a tree of literal
 * text, fields, variables and bands, with names already resolved to indexes; rendering walks that
 * tree and repeats each band for its rows. The two passes share the list of current rows, one per
 * dataset, which bands set and fields read. A band over a detail dataset inside its master's band
 * is narrowed to the rows that match the master's current row. Values are escaped before
 * insertion, while the template's own text passes through unchanged.
 */
#include "rtfmerge.h"

#include "lib/exception.h"
#include "lib/gettext.h"

#include <QHash>

#include <cstdint>

#include <memory>
#include <vector>

QByteArray RtfEscape(const QString& value) {
    QByteArray out;
    out.reserve(value.size() + 8);
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value.at(i).unicode();
        switch (c) {
        case u'\\':
            out += "\\\\";
            break;
        case u'{':
            out += "\\{";
            break;
        case u'}':
            out += "\\}";
            break;
        case u'\t':
            // The blank ends the control word and is not shown; without it a following letter
            // would become part of the word.
            out += "\\tab ";
            break;
        case u'\r':
            // CR LF counts as one line break, so the LF is skipped here.
            if (i + 1 < n && value.at(i + 1) == u'\n') ++i;
            out += "\\line ";
            break;
        case u'\n':
            out += "\\line ";
            break;
        default:
            // Other control characters are written as two hexadecimal digits: character 1 becomes
            // \'01.
            if (c < 0x20 || c == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                out += "\\'";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else if (c < 0x80) {
                out += char(c);
            } else {
                // A surrogate pair comes as its two halves, one \u each.
                out += "\\u";
                // RTF takes the number as signed 16 bits, so U+FF01 (65281) is written as -255.
                // The question mark after it is what a reader without Unicode support shows
                // instead.
                out += QByteArray::number(int(static_cast<std::int16_t>(c)));
                out += '?';
            }
        }
    }
    return out;
}

namespace {

struct TNode {
    // Text is the default kind, and AddText relies on it.
    enum TKind { nkText, nkField, nkVariable, nkBand } Kind = nkText;
    QByteArray Text;                              // nkText, and the value of nkVariable
    int Dataset = -1;                             // nkField, nkBand
    int Field = -1;                               // nkField
    std::vector<std::unique_ptr<TNode>> Children; // nkBand
};

class TMerger {
public:
    explicit TMerger(const TRtfMergeData& data) : fData(data) {
        // -1 means that no band is walking the dataset at the moment.
        fCurrent.assign(std::size_t(data.Datasets.size()), -1);
        fMasters.assign(std::size_t(data.Datasets.size()), -1);
        for (int i = 0; i < data.Datasets.size(); ++i) {
            const TRtfDataset& ds = data.Datasets.at(i);
            if (ds.Master.isEmpty()) continue;
            // Masters are resolved once to indexes; a dataset that names itself is refused like
            // one whose master is unknown.
            const int master = FindDataset(ds.Master);
            if (master < 0 || master == i)
                throw Exception(Tr("The master %1 of the dataset %2 is not there").arg(ds.Master, ds.Name));
            fMasters[std::size_t(i)] = master;
        }
    }

    void Parse(const QByteArray& text, TNode& root) {
        // The bands still open, innermost last. The root stays at the bottom and is never popped,
        // because a closing tag needs at least two entries.
        std::vector<TNode*> open{&root};
        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype start = text.indexOf("<<", pos);
            const qsizetype end = start < 0 ? -1 : text.indexOf(">>", start + 2);
            // A "<<" without a matching ">>" is no tag; the rest of the template is then kept as
            // plain text.
            if (start < 0 || end < 0) {
                AddText(*open.back(), text.mid(pos));
                break;
            }
            AddText(*open.back(), text.mid(pos, start - pos));
            const QString tag = QString::fromLatin1(text.mid(start + 2, end - start - 2)).trimmed();
            pos = end + 2;
            if (tag.startsWith(u'#')) {
                auto band = std::make_unique<TNode>();
                band->Kind = TNode::nkBand;
                band->Dataset = RequireDataset(tag.mid(1));
                TNode* raw = band.get();
                open.back()->Children.push_back(std::move(band));
                open.push_back(raw);
            } else if (tag.startsWith(u'/')) {
                const int ds = RequireDataset(tag.mid(1));
                // Bands must close from the inside out: <<#A>><<#B>><</A>> raises because B is
                // still open.
                if (open.size() < 2 || open.back()->Dataset != ds)
                    throw Exception(
                        Tr("The report template closes the band %1 that is not open").arg(tag.mid(1)));
                open.pop_back();
            } else if (const qsizetype dot = tag.indexOf(u'.'); dot > 0) {
                // The field is looked up while parsing, so a wrong name raises even when its band
                // would have no rows. A tag that begins with a dot does not come here and is
                // treated as a variable.
                auto field = std::make_unique<TNode>();
                field->Kind = TNode::nkField;
                field->Dataset = RequireDataset(tag.left(dot));
                const QString name = tag.mid(dot + 1);
                const QStringList& fields = fData.Datasets.at(field->Dataset).Fields;
                for (int f = 0; f < fields.size() && field->Field < 0; ++f)
                    if (fields.at(f).compare(name, Qt::CaseInsensitive) == 0) field->Field = f;
                if (field->Field < 0)
                    throw Exception(
                        Tr("The report template names the field %1 that the dataset %2 does not have")
                            .arg(name, tag.left(dot)));
                open.back()->Children.push_back(std::move(field));
            } else {
                auto variable = std::make_unique<TNode>();
                variable->Kind = TNode::nkVariable;
                bool found = false;
                for (auto it = fData.Variables.cbegin(); it != fData.Variables.cend() && !found; ++it)
                    if (it.key().compare(tag, Qt::CaseInsensitive) == 0) {
                        // Escaped once here, since a variable has the same value wherever it is
                        // rendered.
                        variable->Text = RtfEscape(it.value());
                        found = true;
                    }
                if (!found) throw Exception(Tr("The report template names the unknown variable %1").arg(tag));
                open.back()->Children.push_back(std::move(variable));
            }
        }
        if (open.size() > 1)
            throw Exception(Tr("The report template does not close the band %1")
                                .arg(fData.Datasets.at(open.back()->Dataset).Name));
    }

    void Render(const TNode& node, QByteArray& out) {
        for (const auto& child : node.Children) {
            switch (child->Kind) {
            case TNode::nkText:
            case TNode::nkVariable:
                out += child->Text;
                break;
            case TNode::nkField: {
                const TRtfDataset& ds = fData.Datasets.at(child->Dataset);
                int row = fCurrent[std::size_t(child->Dataset)];
                // Outside a band of its dataset a field shows the first row; for a dataset without
                // rows it prints nothing.
                if (row < 0 && !ds.Rows.isEmpty()) row = 0;
                if (row >= 0) out += RtfEscape(ds.Rows.at(row).value(child->Field));
                break;
            }
            case TNode::nkBand: {
                // The reference stays valid through the recursion because the list keeps its size
                // after construction.
                int& current = fCurrent[std::size_t(child->Dataset)];
                // Put back after the loop, so that a band nested in another one over the same
                // dataset does not disturb the outer row.
                const int saved = current;
                for (int row : Rows(child->Dataset)) {
                    current = row;
                    Render(*child, out);
                }
                current = saved;
                break;
            }
            }
        }
    }

private:
    static void AddText(TNode& parent, const QByteArray& text) {
        if (text.isEmpty()) return;
        auto node = std::make_unique<TNode>();
        node->Text = text;
        parent.Children.push_back(std::move(node));
    }

    int FindDataset(const QString& name) const {
        for (int i = 0; i < fData.Datasets.size(); ++i)
            if (fData.Datasets.at(i).Name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    int RequireDataset(const QString& name) const {
        const int index = FindDataset(name.trimmed());
        if (index < 0) throw Exception(Tr("The report template names the unknown dataset %1").arg(name));
        return index;
    }

    static int FieldIndex(const TRtfDataset& ds, const QString& name) {
        for (int f = 0; f < ds.Fields.size(); ++f)
            if (ds.Fields.at(f).compare(name, Qt::CaseInsensitive) == 0) return f;
        throw Exception(Tr("The dataset %1 has no field %2").arg(ds.Name, name));
    }

    // The rows a band over the dataset walks: all of them, or, inside a band
    // of its master, those that belong to the master's current row.
    std::vector<int> Rows(int dataset) {
        const TRtfDataset& ds = fData.Datasets.at(dataset);
        const int master = fMasters[std::size_t(dataset)];
        std::vector<int> rows;
        // A detail band outside its master's band has no row to match and walks the whole dataset.
        if (master < 0 || fCurrent[std::size_t(master)] < 0) {
            rows.reserve(std::size_t(ds.Rows.size()));
            for (int r = 0; r < ds.Rows.size(); ++r)
                rows.push_back(r);
            return rows;
        }
        const TRtfDataset& md = fData.Datasets.at(master);
        const QString key = md.Rows.at(fCurrent[std::size_t(master)]).value(FieldIndex(md, ds.MasterField));
        // The detail rows are grouped by key at the first request, so later master rows need a
        // lookup instead of another pass over the dataset. The groups keep the row order.
        auto index = fDetailIndex.find(dataset);
        if (index == fDetailIndex.end()) {
            const int detailField = FieldIndex(ds, ds.DetailField);
            QHash<QString, std::vector<int>> byKey;
            for (int r = 0; r < ds.Rows.size(); ++r)
                byKey[ds.Rows.at(r).value(detailField)].push_back(r);
            index = fDetailIndex.insert(dataset, std::move(byKey));
        }
        // A key without detail rows gives an empty list, and the band then prints nothing. Keys
        // are compared exactly, including case.
        return index->value(key);
    }

    // Held by reference, so the data must outlive the merger and stay unchanged while it works.
    const TRtfMergeData& fData;
    std::vector<int> fCurrent;
    std::vector<int> fMasters;
    QHash<int, QHash<QString, std::vector<int>>> fDetailIndex;
};

} // namespace

QByteArray RtfMerge(const QByteArray& rtfTemplate, const TRtfMergeData& data) {
    TMerger merger(data);
    TNode root;
    // The root serves as a band without a dataset; Render goes straight to its children, so its
    // index of -1 is never used.
    root.Kind = TNode::nkBand;
    // The whole template is parsed before anything is rendered, so an unknown name or an unclosed
    // band raises before any output is produced.
    merger.Parse(rtfTemplate, root);
    QByteArray out;
    out.reserve(rtfTemplate.size() * 4);
    merger.Render(root, out);
    return out;
}
