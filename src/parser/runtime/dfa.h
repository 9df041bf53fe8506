// TAntlrDFA: prediction by a small deterministic automaton.
//
// Where a decision needs more than one symbol of lookahead, generated code asks
// an automaton computed when the grammar was generated. Its tables are stored in
// the program as run-length packed texts; they are decoded once per process into
// a TDfaTables and shared read-only by every automaton of that decision. What
// one run of a special state saves (the position it rewinds to) stays with the
// automaton, which belongs to one recognizer.
//
// Packed text: escapes, each a backslash followed by octal digits or by "u" and
// four hexadecimal digits, standing for 16-bit numbers that alternate count,
// value, count, value. The decoded table holds each value count times, read back
// as signed numbers (0xFFFF is -1: "none").
#pragma once

#include "parser/runtime/intmap.h"
#include "parser/runtime/recognizer.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace recognizer {

// Decodes one packed text; an empty text gives an empty table.
std::vector<std::int16_t> unpackEncodedString(std::string_view encoded);

// The decoded tables of one automaton, one entry per state.
struct TDfaTables {
    std::vector<std::int16_t> eot;     // state for any other symbol; negative: none
    std::vector<std::int16_t> eof;     // state whose accept entry answers at the end of input
    std::vector<std::int16_t> min;     // smallest symbol of the row (unsigned 16-bit)
    std::vector<std::int16_t> max;     // largest symbol of the row (unsigned 16-bit)
    std::vector<std::int16_t> accept;  // the alternative of an accept state; below 1 otherwise
    std::vector<std::int16_t> special; // the special-state number; negative otherwise
    // Rows, flattened: the row of state s is rowData[rowStart[s] .. rowStart[s + 1]).
    std::vector<std::int16_t> rowData;
    std::vector<std::uint32_t> rowStart;
    bool hasSpecialStates = false;

    int stateCount() const { return static_cast<int>(accept.size()); }
    // The transition row of a state; empty for a state without one.
    std::span<const std::int16_t> transition(int s) const;

    // Decodes the six tables and one row per state, state 0 first. Throws a
    // plain exception when the tables do not agree on the number of states.
    static TDfaTables Unpack(std::string_view eot, std::string_view eof, std::string_view min,
                             std::string_view max, std::string_view accept, std::string_view special,
                             std::span<const std::string_view> rows);
};

class TAntlrDFA : public RefCounted {
public:
    TAntlrDFA(TAntlrBaseRecognizer* recognizer, int decisionNumber, const TDfaTables& tables);

    // The alternative for the input ahead; the input does not move. No viable
    // alternative raises ENoViableAltException, or, while the recognizer is
    // backtracking, sets its failed flag and returns 0.
    virtual int predict(IIntStream* input);
    // The same walk for callers that handle a failure themselves: 0 when no
    // alternative is viable, with the state where the walk stopped in
    // failedState; nothing is raised for that, and the recognizer's failed
    // flag is left alone. (Special states may still raise.)
    int predictOrFail(IIntStream* input, int& failedState);
    virtual std::u16string getDescription() const { return u"n/a"; }
    // Decides a special state; -1 gives up. The base gives up.
    virtual int specialStateTransition(int s, IIntStream* input);
    int specialTransition(int, int) const { return 0; }

    void raiseNoViableAlt(int stateNumber, IIntStream* input);

    // Input positions saved by special states, by DFA state number.
    void Set_Index(int state, int value) { fIndex.set(state, value); }
    int Get_Index(int state) const { return fIndex.get(state); }

    int getDecisionNumber() const { return decisionNumber; }
    const TDfaTables& tables() const { return tables_; }
    std::span<const std::int16_t> GetTransition(int index) const { return tables_.transition(index); }
    void Setdebug(bool value) { Fdebug = value; }

protected:
    virtual void noViableAltHook(const ENoViableAltException&) {}

    // The special-state protocol, for generated handlers of DFA state q:
    // saves LA(1) under (decision, q) in the recognizer and the input position
    // under q, then rewinds the input to its last mark, the decision's start.
    void beginSpecialState(int q, IIntStream* input);
    // The saved lookahead of DFA state q, read back for each test.
    int specialLA(int q) const { return recognizer->Get_LA(decisionNumber, q); }
    // Seeks the input back to the position saved for q.
    void endSpecialState(int q, IIntStream* input);
    // No edge fits: sets failed and gives -1 while backtracking, else raises.
    int specialStateFailed(int handler, IIntStream* input);

    TAntlrBaseRecognizer* recognizer;
    int decisionNumber;
    // Whether a prediction marks its input (and so becomes the input's last
    // mark), as the generic walk does. An automaton whose recognizer never
    // rewinds to an unnamed mark may leave it off: the prediction is the same.
    bool marksInput = true;

private:
    // The walk of predict; a failure raises (through raiseNoViableAlt) when
    // failedState is null, else it is noted there.
    int walk(IIntStream* input, int* failedState);
    // The same walk for automata without special states: it looks ahead with
    // LA(k) instead of consuming and rewinding, and leaves the input's marks as
    // the consuming walk does. A failure is raised at the symbol the consuming
    // walk would stand on.
    int walkAhead(IIntStream* input, int* failedState);
    int fail(int stateNumber, IIntStream* input, int* failedState);
    void writeDebugText(const std::u16string& text) const;

    const TDfaTables& tables_;
    TIntMap fIndex;
    bool Fdebug = false;
};

} // namespace recognizer
