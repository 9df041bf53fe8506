/*
 * Checks listing and copying of published properties on small QObject classes. Options holds
 * simple values and a nested FontOptions, whose setter copies contents, so a copy must leave each
 * object with its own font. OtherOptions shares a property with Options but is a different class,
 * which makes it the case for refusal. Errors are compared by their exact message.
 */
#include "lib/exception.h"
#include "lib/publishedprops.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

class FontOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(int Height MEMBER height)
public:
    QString name = "Sans";
    int height = 10;
};

enum class Case { upper, lower };

class Options : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible MEMBER visible)
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(int Keyword READ keyword WRITE setKeyword)
    Q_PROPERTY(FontOptions* Font READ font WRITE setFont)
public:
    bool visible = false;
    QString caption;
    int kw = 0;
    FontOptions ownFont;
    int keyword() const { return kw; }
    void setKeyword(int v) { kw = v; }
    // Returns a writable pointer to the member, which Options keeps owning. Callers must not
    // delete it.
    FontOptions* font() const { return const_cast<FontOptions*>(&ownFont); }
    // Assigns the contents: the destination keeps its own object.
    void setFont(FontOptions* f) {
        ownFont.name = f->name;
        ownFont.height = f->height;
    }
};

class OtherOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible MEMBER visible)
public:
    bool visible = false;
};

} // namespace

TEST(PublishedProps, NamesSortedWithoutQObjectsOwn) {
    Options o;
    // The old entry must be gone afterwards: the function replaces the list and does not append to
    // it.
    QStringList names{"stale"};
    GetPublishedPropNames(&o, names);
    EXPECT_EQ(names, QStringList({"Caption", "Font", "Keyword", "Visible"}));
}

TEST(PublishedProps, CopiesValuesAndObjectContents) {
    Options source, dest;
    source.visible = true;
    source.caption = "Ünïcode";
    source.kw = 7;
    source.ownFont.name = "Mono";
    source.ownFont.height = 12;
    CopyPublishedProps(&source, &dest);
    EXPECT_TRUE(dest.visible);
    EXPECT_EQ(dest.caption, "Ünïcode");
    EXPECT_EQ(dest.kw, 7);
    EXPECT_EQ(dest.ownFont.name, "Mono");
    EXPECT_EQ(dest.ownFont.height, 12);
    // Guards against a copy that takes over the pointer, which would make both objects share one
    // font.
    EXPECT_NE(dest.font(), source.font());
}

TEST(PublishedProps, RefusesBeforeTouchingAnything) {
    Options source;
    source.visible = true;
    // Has a Visible property of the same type as the source, so a copy by name alone would succeed
    // and set it to true.
    OtherOptions other;
    try {
        CopyPublishedProps(&source, &other);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Source Object does not have the same type of Dest Object");
    }
    EXPECT_FALSE(other.visible);
    try {
        CopyPublishedProps(nullptr, &other);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Source or DestObject can not be nil");
    }
}

#include "test_publishedprops.moc"
