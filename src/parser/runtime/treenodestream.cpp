/*
 * Turns a tree into a flat sequence of nodes and lets a tree grammar's parser match against it.
 * The iterator walks the tree in preorder and inserts DOWN and UP nodes around each list of
 * children, then EOF. The node stream draws from the iterator, hides a nil root, and keeps a stack
 * of positions for jumps. The tree parser reads that stream by lookahead and consume, and adapts
 * wildcard matching and error messages to nodes. A reset must rewind the buffer, the iterator and
 * the nesting level together, because each depends on the position of the others.
 */
#include "parser/runtime/treenodestream.h"

#include "parser/runtime/errors.h"

namespace recognizer {

// ---------------------------------------------------------------------------
// TAntlrTreeIterator

TAntlrTreeIterator::TAntlrTreeIterator(Ref<ITree> tree)
    : TAntlrTreeIterator(make<TAntlrCommonTreeAdaptor>(), std::move(tree)) {}

// The three navigation nodes are made once and returned again for each use, so the node stream can
// recognise them by pointer.
TAntlrTreeIterator::TAntlrTreeIterator(Ref<ITreeAdaptor> adaptor, Ref<ITree> tree)
    : adaptor_(std::move(adaptor)), root_(tree), tree_(std::move(tree)) {
    downO = adaptor_->CreateWithToken(kDOWN, u"DOWN");
    upO = adaptor_->CreateWithToken(kUP, u"UP");
    eofO = adaptor_->CreateWithToken(kEOF, u"EOF");
}

// Queued nodes belong to the old position and must be dropped, or they would come out before the
// root.
void TAntlrTreeIterator::reset() {
    firstTime_ = true;
    tree_ = root_;
    nodes_.Clear();
}

bool TAntlrTreeIterator::hasNext() const {
    // Before the first step only the root counts. Later a queued node, a child to enter or a
    // parent to climb to each means more, and a queued EOF still counts as an element.
    if (firstTime_) return static_cast<bool>(root_);
    if (nodes_.size() > 0) return true;
    if (!tree_) return false;
    if (adaptor_->getChildCount(tree_) > 0) return true;
    return static_cast<bool>(adaptor_->getParent(tree_));
}

// Returns one node per call and queues what must follow it. For A(B, C) the calls give A, DOWN, B,
// C, UP, EOF. After that tree_ is null and further calls keep returning EOF.
Ref<ITree> TAntlrTreeIterator::next() {
    if (firstTime_) {
        firstTime_ = false;
        if (adaptor_->getChildCount(tree_) == 0) {
            // A lone root has no children to enter and no parent to climb to, so its EOF is queued
            // at once.
            nodes_.add(eofO);
            return tree_;
        }
        return tree_;
    }
    if (nodes_.size() > 0) return nodes_.Remove();
    if (!tree_) return eofO;
    if (adaptor_->getChildCount(tree_) > 0) {
        tree_ = adaptor_->getChild(tree_, 0);
        // DOWN is returned now and the first child waits in the queue. tree_ already points at
        // that child, so the walk resumes from it.
        nodes_.add(tree_);
        return downO;
    }
    // Walk up while the current node is its parent's last child.
    Ref<ITree> parent = adaptor_->getParent(tree_);
    // One step can close several levels. In A(B(C)), leaving C queues two UPs, for B and for A,
    // before EOF joins the queue.
    while (parent && adaptor_->getChildIndex(tree_) + 1 >= adaptor_->getChildCount(parent)) {
        nodes_.add(upO);
        tree_ = parent;
        parent = adaptor_->getParent(tree_);
    }
    if (!parent) {
        tree_ = nullptr;
        nodes_.add(eofO);
        return nodes_.Remove();
    }
    tree_ = adaptor_->getChild(parent, adaptor_->getChildIndex(tree_) + 1);
    // The sibling goes behind the queued UPs, so they come out first. With none queued, the
    // sibling itself is returned.
    nodes_.add(tree_);
    return nodes_.Remove();
}

void TAntlrTreeIterator::remove() {
    throw Exception(u"not supported operation");
}

// ---------------------------------------------------------------------------
// TAntlrCommonTreeNodeStream

TAntlrCommonTreeNodeStream::TAntlrCommonTreeNodeStream(Ref<ITree> tree)
    : TAntlrCommonTreeNodeStream(make<TAntlrCommonTreeAdaptor>(), std::move(tree)) {}

// The buffer is given this stream as well as an EOF node, and the iterator's own EOF is then
// replaced by that node.
TAntlrCommonTreeNodeStream::TAntlrCommonTreeNodeStream(Ref<ITreeAdaptor> adaptor, Ref<ITree> tree)
    : root_(tree), adaptor_(std::move(adaptor)), it_(std::move(tree)),
      buffer_(*this, adaptor_->CreateWithToken(kEOF, u"EOF")) {
    // The end of the walk is the very node the buffer watches for.
    it_.eofO = buffer_.eofElement();
}

int TAntlrCommonTreeNodeStream::size() {
    // Elements are produced as the walk goes on, so no total is available.
    throw Exception(u"streams are of unknown size");
}

// Filters the iterator so that a nil root and its DOWN and UP never show. For nil(A, B) the
// iterator gives nil, DOWN, A, B, UP, EOF, and this returns A, B, EOF.
Ref<ITree> TAntlrCommonTreeNodeStream::nextElement() {
    Ref<ITree> t = it_.next();
    if (t == it_.upO) {
        // level_ counts open DOWNs, including the hidden one of a nil root. It reaches 0 again
        // only on the UP that closes the outermost list.
        --level_;
        if (level_ == 0 && hasNilRoot_) return it_.next(); // the UP that closes the nil root is dropped
    } else if (t == it_.downO) {
        ++level_;
    }
    // Only a nil node at level 0 is treated as the root wrapper; one met deeper is returned like
    // other nodes.
    if (level_ == 0 && adaptor_->isNil(t)) {
        hasNilRoot_ = true;
        t = it_.next(); // the DOWN after the nil root
        ++level_;
        t = it_.next(); // its first real node
    }
    return t;
}

void TAntlrCommonTreeNodeStream::reset() {
    buffer_.reset();
    it_.reset();
    hasNilRoot_ = false;
    level_ = 0;
    // Saved positions refer to the walk before the reset, so they are discarded.
    if (calls_) calls_->Clear();
}

void TAntlrCommonTreeNodeStream::replaceChildren(const Ref<ITree>& parent, int startChildIndex,
                                                 int stopChildIndex, const Ref<ITree>& t) {
    if (parent) adaptor_->replaceChildren(parent, startChildIndex, stopChildIndex, t);
}

// Saves the current position and jumps. At index 7, push(20) moves to 20, and the matching pop
// seeks back to 7 and returns 7. The calls nest, last in first out.
void TAntlrCommonTreeNodeStream::push(int index) {
    if (!calls_) calls_ = std::make_unique<TAntlrIntArray>();
    calls_->push(buffer_.index());
    seek(index);
}

int TAntlrCommonTreeNodeStream::pop() {
    if (!calls_) calls_ = std::make_unique<TAntlrIntArray>();
    const int ret = calls_->pop();
    seek(ret);
    return ret;
}

// ---------------------------------------------------------------------------
// TAntlrTreeParser

TAntlrTreeParser::TAntlrTreeParser(Ref<ITreeNodeStream> in, TRecognizerSharedState* st)
    : TAntlrBaseRecognizer(st) {
    // Goes through the setter after the base is constructed, so the stream is in place before the
    // first rule runs.
    setTreeNodeStream(std::move(in));
}

void TAntlrTreeParser::reset() {
    TAntlrBaseRecognizer::reset();
    // Rewinding to 0 lets the same tree be parsed again; without a stream only the recognizer
    // state is reset.
    if (input) input->seek(0);
}

Ref<IInterface> TAntlrTreeParser::currentInputSymbol(IIntStream* in) {
    // The parser's own stream needs no cast. Another stream is accepted if it is a node stream,
    // and otherwise the result is null.
    auto* nodes = in == input.get() ? input.get() : dynamic_cast<ITreeNodeStream*>(in);
    return nodes ? Ref<IInterface>(nodes->LT(1)) : nullptr;
}

Ref<IInterface> TAntlrTreeParser::makeMissingSymbol(IIntStream*, const ERecognitionException*,
                                                    int expectedTokenType, const TAntlrBitset*) {
    std::u16string text = u"<missing ";
    text += TokenNameAt(GetTokenNames(), expectedTokenType);
    text += u">";
    return Ref<IInterface>(
        make<TAntlrCommonTree>(TAntlrCommonToken::CreateWithText(expectedTokenType, text)));
}

void TAntlrTreeParser::matchAny(IIntStream*) {
    state->errorRecovery = false;
    state->failed = false;
    Ref<ITree> look = input->LT(1);
    // A leaf must be handled apart: no DOWN follows it, so the loop below would run on through its
    // siblings and past its parent's UP.
    if (input->getTreeAdaptor()->getChildCount(look) == 0) {
        input->consume();
        return;
    }
    // Skip the whole subtree, up to and including the UP that closes it.
    int level = 0;
    int tokenType = input->getTreeAdaptor()->getType(look);
    // For A(B, C) the loop consumes A, DOWN, B and C, and the UP brings level back to 0 and stops
    // it. Nested lists raise the level, so their UPs do not end the loop. EOF also stops it, which
    // bounds a walk that finds no closing UP.
    while (tokenType != kEOF && !(tokenType == kUP && level == 0)) {
        input->consume();
        look = input->LT(1);
        tokenType = input->getTreeAdaptor()->getType(look);
        if (tokenType == kDOWN)
            ++level;
        else if (tokenType == kUP)
            --level;
    }
    // Takes the closing UP itself, leaving the stream at whatever follows the subtree.
    input->consume();
}

std::u16string TAntlrTreeParser::GetErrorMessage(const ERecognitionException& e,
                                                 const TokenNames* tokenNames) {
    // The message names the node's token; navigation nodes get one of their own.
    std::shared_ptr<ERecognitionException> copy = e.clone();
    // The changes go to the clone because the caller's exception is const. Without an input there
    // is no adaptor to ask, and the exception's own token stays.
    if (input) {
        auto adaptor = input->getTreeAdaptor();
        auto node = ref_cast<ITree>(copy->node);
        copy->token = adaptor->getToken(node);
        // A node without a token gets one made from its type and text, so the base class has a
        // token to describe.
        if (!copy->token)
            copy->token = TAntlrCommonToken::CreateWithText(adaptor->getType(node), adaptor->getText(node));
    }
    return TAntlrBaseRecognizer::GetErrorMessage(*copy, tokenNames);
}

std::u16string TAntlrTreeParser::getErrorHeader(const ERecognitionException& e) {
    return getGrammarFileName() +
           (e.approximateLineInfo ? u": node from after line " : u": node from line ") + IntToStr(e.line) +
           u":" + IntToStr(e.charPositionInLine);
}

// Hands the base an empty last argument, so tracing a tree rule does not read from the node stream
// here.
void TAntlrTreeParser::traceIn(const std::u16string& ruleName, int ruleIndex) {
    TAntlrBaseRecognizer::traceIn(ruleName, ruleIndex, {});
}

void TAntlrTreeParser::traceOut(const std::u16string& ruleName, int ruleIndex) {
    TAntlrBaseRecognizer::traceOut(ruleName, ruleIndex, {});
}

} // namespace recognizer
