/*
 * Decodes run-length packed automaton tables and walks them over an input to choose an
 * alternative. Unpack builds flat arrays that the walks only read. predict and predictOrFail hand
 * over to walkAhead, which peeks with LA(k), or to walk, which consumes under a mark and serves
 * special states and debug output. Both test a state in the same order: accept, the min..max row,
 * eot, eof. A failure ends in raiseNoViableAlt or in the caller's failedState.
 */
#include "parser/runtime/dfa.h"

#include <cstdio>

namespace recognizer {

std::vector<std::int16_t> unpackEncodedString(std::string_view encoded) {
    // Read the escapes as numbers: "\" followed by octal digits, or "\u" and
    // hexadecimal digits.
    std::vector<std::uint16_t> numbers;
    std::size_t i = 0;
    while (i < encoded.size()) {
        if (encoded[i] != '\\') {
            ++i; // not part of any escape
            continue;
        }
        ++i;
        std::uint32_t v = 0;
        if (i < encoded.size() && encoded[i] == 'u') {
            ++i;
            while (i < encoded.size() && encoded[i] != '\\') {
                const char ch = encoded[i++];
                int d = -1;
                if (ch >= '0' && ch <= '9')
                    d = ch - '0';
                else if (ch >= 'a' && ch <= 'f')
                    d = ch - 'a' + 10;
                else if (ch >= 'A' && ch <= 'F')
                    d = ch - 'A' + 10;
                // A character that is no hexadecimal digit is skipped; only the next backslash or
                // the end of the text closes the escape.
                if (d >= 0) v = (v << 4) | static_cast<std::uint32_t>(d);
            }
        } else {
            while (i < encoded.size() && encoded[i] != '\\') {
                const char ch = encoded[i++];
                if (ch >= '0' && ch <= '9') v = v * 8 + static_cast<std::uint32_t>(ch - '0');
            }
        }
        numbers.push_back(static_cast<std::uint16_t>(v));
    }
    std::vector<std::int16_t> table;
    // Stopping at k + 1 drops a last count that has no value after it, and gives an empty table
    // for no numbers at all.
    for (std::size_t k = 0; k + 1 < numbers.size(); k += 2)
        table.insert(table.end(), numbers[k], static_cast<std::int16_t>(numbers[k + 1]));
    return table;
}

std::span<const std::int16_t> TDfaTables::transition(int s) const {
    // rowStart holds one entry more than there are states, so s + 1 must be a valid index too. The
    // sign is tested first because a negative s would turn huge in the cast.
    if (s < 0 || static_cast<std::size_t>(s) + 1 >= rowStart.size()) return {};
    const std::uint32_t from = rowStart[static_cast<std::size_t>(s)];
    const std::uint32_t to = rowStart[static_cast<std::size_t>(s) + 1];
    return std::span<const std::int16_t>(rowData.data() + from, to - from);
}

TDfaTables TDfaTables::Unpack(std::string_view eot, std::string_view eof, std::string_view min,
                              std::string_view max, std::string_view accept, std::string_view special,
                              std::span<const std::string_view> rows) {
    TDfaTables t;
    t.eot = unpackEncodedString(eot);
    t.eof = unpackEncodedString(eof);
    t.min = unpackEncodedString(min);
    t.max = unpackEncodedString(max);
    t.accept = unpackEncodedString(accept);
    t.special = unpackEncodedString(special);
    // The accept table sets the number of states; the other tables and the rows are measured
    // against it.
    const std::size_t n = t.accept.size();
    for (auto v : t.special)
        t.hasSpecialStates = t.hasSpecialStates || v >= 0;
    // walkAhead indexes these tables through raw pointers after checking s against the state count
    // alone, so unequal lengths must stop here.
    if (t.eot.size() != n || t.eof.size() != n || t.min.size() != n || t.max.size() != n ||
        t.special.size() != n || rows.size() != n)
        throw Exception(u"DFA tables disagree on the number of states");
    t.rowStart.reserve(n + 1);
    // The leading 0 gives each state a start and an end. Rows of 3, 0 and 2 entries give rowStart
    // 0, 3, 3, 5, so state 1 has an empty row.
    t.rowStart.push_back(0);
    for (auto row : rows) {
        auto decoded = unpackEncodedString(row);
        t.rowData.insert(t.rowData.end(), decoded.begin(), decoded.end());
        t.rowStart.push_back(static_cast<std::uint32_t>(t.rowData.size()));
    }
    return t;
}

// The tables are held by reference and must outlive the automaton.
TAntlrDFA::TAntlrDFA(TAntlrBaseRecognizer* rec, int decision, const TDfaTables& tables)
    : recognizer(rec), decisionNumber(decision), tables_(tables) {}

int TAntlrDFA::specialStateTransition(int, IIntStream*) {
    return -1;
}

namespace {
// Rewinds the input to the prediction's mark on every way out of predict.
class MarkGuard {
public:
    explicit MarkGuard(IIntStream* input) : input_(input), marker_(input->mark()) {}
    ~MarkGuard() { input_->rewind(marker_); }
    MarkGuard(const MarkGuard&) = delete;
    MarkGuard& operator=(const MarkGuard&) = delete;

private:
    IIntStream* input_;
    int marker_;
};

// An index outside the table reads as -1, the same as a "none" entry, so callers need one test for
// both.
int entry(const std::vector<std::int16_t>& table, int s) {
    return (s >= 0 && static_cast<std::size_t>(s) < table.size()) ? table[static_cast<std::size_t>(s)] : -1;
}
} // namespace

// walkAhead never looks at the special table and writes no trace, so either need selects the
// consuming walk.
int TAntlrDFA::predict(IIntStream* input) {
    return tables_.hasSpecialStates || Fdebug ? walk(input, nullptr) : walkAhead(input, nullptr);
}

// The return value tells success from failure, not failedState: 0 there may also mean that the
// walk stopped in state 0.
int TAntlrDFA::predictOrFail(IIntStream* input, int& failedState) {
    failedState = 0;
    return tables_.hasSpecialStates || Fdebug ? walk(input, &failedState) : walkAhead(input, &failedState);
}

int TAntlrDFA::walkAhead(IIntStream* input, int* failedState) {
    // Take the prediction's mark as the consuming walk does (a token stream
    // remembers it as its last marker); release it on the way out.
    const int marker = marksInput ? input->mark() : 0;
    // Locals are destroyed in reverse order, so on a raised failure RewindTo below runs before
    // this release.
    struct Release {
        IIntStream* input;
        int marker;
        bool active;
        ~Release() {
            if (active) input->release(marker);
        }
    } release{input, marker, marksInput};
    const int n = tables_.stateCount();
    const std::int16_t* accept = tables_.accept.data();
    const std::int16_t* min = tables_.min.data();
    const std::int16_t* max = tables_.max.data();
    const std::int16_t* eot = tables_.eot.data();
    const std::int16_t* eof = tables_.eof.data();
    const std::int16_t* rows = tables_.rowData.data();
    const std::uint32_t* rowStart = tables_.rowStart.data();
    int s = 0;
    int k = 1; // the symbol that state s looks at is LA(k)
    for (;;) {
        if (s >= 0 && s < n) {
            // Accept is tested before LA, so a decided prediction reads no further symbol.
            if (accept[s] >= 1) return accept[s];
            const int c = input->LA(k);
            // Symbols above 32767 are stored as negative numbers; the unsigned cast restores them,
            // so a stored -2 is symbol 65534.
            const int lo = static_cast<std::uint16_t>(min[s]);
            const int hi = static_cast<std::uint16_t>(max[s]);
            const int eotState = eot[s];
            if (lo <= c && c <= hi) {
                // With lo 10 and a row starting at 40, symbol 13 reads rowData[43]. A row may be
                // shorter than its range, and the check against rowStart[s + 1] keeps the read out
                // of the next state's row.
                const std::uint32_t at = rowStart[s] + static_cast<std::uint32_t>(c - lo);
                const int next = at < rowStart[s + 1] ? rows[at] : -1;
                // A symbol inside the range but without an edge still takes the eot state, as one
                // outside the range does.
                if (next >= 0 || eotState >= 0) {
                    s = next >= 0 ? next : eotState;
                    ++k;
                    continue;
                }
            } else if (eotState >= 0) {
                s = eotState;
                ++k;
                continue;
            } else if (c == kEOF && eof[s] >= 0) {
                // eof[s] names a state, not an alternative: the answer is that state's accept
                // entry. If this is below 1, the walk fails in s.
                const int eofAlt = entry(tables_.accept, eof[s]);
                if (eofAlt >= 1) return eofAlt;
            }
        }
        // Reached from a state number outside the tables or when no edge fits. The input has not
        // moved yet.
        if (failedState) {
            *failedState = s;
            return 0;
        }
        // Raise where the consuming walk stands: k - 1 symbols further on.
        const int back = marksInput ? marker : input->mark();
        struct RewindTo {
            IIntStream* input;
            int marker;
            ~RewindTo() { input->rewind(marker); }
        } restore{input, back};
        // The exception reads its index and symbol from the input's current position. With k = 3
        // two symbols are consumed, and LA(1) is then the one that state s rejected.
        for (int i = 1; i < k; ++i)
            input->consume();
        raiseNoViableAlt(s, input);
        // Reached while backtracking, when raiseNoViableAlt sets the failed flag and returns.
        return 0;
    }
}

// Gives 0, which is no alternative since accept entries count from 1.
int TAntlrDFA::fail(int stateNumber, IIntStream* input, int* failedState) {
    if (failedState)
        *failedState = stateNumber;
    else
        raiseNoViableAlt(stateNumber, input);
    return 0;
}

int TAntlrDFA::walk(IIntStream* input, int* failedState) {
    if (Fdebug) writeDebugText(u"Enter DFA.predict for decision " + IntToStr(decisionNumber));
    // The guard rewinds after fail has built its exception, so the exception records where the
    // walk stopped, not where it began.
    MarkGuard guard(input);
    const int n = tables_.stateCount();
    int s = 0;
    for (;;) {
        if (s < 0 || s >= n) {
            return fail(s, input, failedState);
        }
        const int specialState = entry(tables_.special, s);
        if (specialState >= 0) {
            // The handler must leave the input where it found it, because the consume below steps
            // over the symbol it decided on.
            s = specialStateTransition(specialState, input);
            if (s == -1) return fail(-1, input, failedState);
            input->consume();
            continue;
        }
        const int alt = entry(tables_.accept, s);
        if (alt >= 1) {
            if (Fdebug) writeDebugText(u"accept; predict " + IntToStr(alt) + u" from state " + IntToStr(s));
            return alt;
        }
        const int c = input->LA(1);
        if (Fdebug)
            writeDebugText(u"DFA " + IntToStr(decisionNumber) + u" state " + IntToStr(s) + u" LA(1)=" +
                           std::u16string(1, static_cast<char16_t>(c)) + u"(" + IntToStr(c) + u") index=" +
                           IntToStr(input->index()));
        // From here on the tests must keep the order of walkAhead, or switching debug on could
        // change a prediction.
        const int lo = static_cast<std::uint16_t>(entry(tables_.min, s));
        const int hi = static_cast<std::uint16_t>(entry(tables_.max, s));
        if (lo <= c && c <= hi) {
            const auto row = tables_.transition(s);
            const std::size_t at = static_cast<std::size_t>(c - lo);
            const int next = at < row.size() ? row[at] : -1;
            if (next >= 0) {
                s = next;
                input->consume();
                continue;
            }
            const int eotState = entry(tables_.eot, s);
            if (eotState >= 0) {
                s = eotState;
                input->consume();
                continue;
            }
            return fail(s, input, failedState);
        }
        const int eotState = entry(tables_.eot, s);
        if (eotState >= 0) {
            s = eotState;
            input->consume();
            continue;
        }
        const int eofState = entry(tables_.eof, s);
        if (c == kEOF && eofState >= 0) {
            const int eofAlt = entry(tables_.accept, eofState);
            if (eofAlt >= 1) return eofAlt;
        }
        if (Fdebug) {
            writeDebugText(u"min[" + IntToStr(s) + u"]=" + IntToStr(entry(tables_.min, s)));
            writeDebugText(u"max[" + IntToStr(s) + u"]=" + IntToStr(entry(tables_.max, s)));
            writeDebugText(u"eot[" + IntToStr(s) + u"]=" + IntToStr(entry(tables_.eot, s)));
            writeDebugText(u"eof[" + IntToStr(s) + u"]=" + IntToStr(entry(tables_.eof, s)));
        }
        return fail(s, input, failedState);
    }
}

// Without a recognizer this raises at once. While backtracking, the flag replaces the exception
// and the hook is not called.
void TAntlrDFA::raiseNoViableAlt(int stateNumber, IIntStream* input) {
    if (recognizer && recognizer->getState()->backtracking > 0) {
        recognizer->getState()->failed = true;
        return;
    }
    ENoViableAltException e(getDescription(), decisionNumber, stateNumber, Ref<IIntStream>(input));
    noViableAltHook(e);
    throw e;
}

// Lookahead and index are saved before the rewind, which moves the input away from them. The bare
// rewind goes to the last mark, so a handler that marks the input itself must do so after this
// call.
void TAntlrDFA::beginSpecialState(int q, IIntStream* input) {
    recognizer->Set_LA(decisionNumber, q, input->LA(1));
    Set_Index(q, input->index());
    input->rewind();
}

// Undoes the rewind of beginSpecialState for the same q, so that walk goes on from the symbol it
// had reached.
void TAntlrDFA::endSpecialState(int q, IIntStream* input) {
    input->seek(Get_Index(q));
}

// The -1 travels back through the handler to walk, which ends the prediction with 0. The exception
// carries the handler's number as its state number.
int TAntlrDFA::specialStateFailed(int handler, IIntStream* input) {
    if (recognizer->getState()->backtracking > 0) {
        recognizer->getState()->failed = true;
        return -1;
    }
    ENoViableAltException e(getDescription(), decisionNumber, handler, Ref<IIntStream>(input));
    noViableAltHook(e);
    throw e;
}

void TAntlrDFA::writeDebugText(const std::u16string& text) const {
    std::fprintf(stderr, "%s\n", Utf16ToUtf8(text).c_str());
}

} // namespace recognizer
