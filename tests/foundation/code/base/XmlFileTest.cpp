/*
 * Tests a loaded XML file and the handles that move through it. The fixture writes one
 * configuration file, each CXmlFile parses it into a tree, and a CXmlNodeHandle starts at the root
 * element and steps, searches or follows a path from there. A handle may also stand at none, which
 * acts as the document itself for downward moves. Edits through a handle change the file's tree in
 * memory and reach the disk with Save or SaveAs. The file counts the handles that refer to it.
 */
#include <tinyxml.h>

#include "BaseStreamException.h"
#include "BaseStringList.h"
#include "FsTestFixture.h"
#include "XmlFile.h"

namespace {
// Several tests depend on this exact layout: the comment between Gamma and Mode, Mode as the last
// child of Video, a second Video outside Config, and two top-level elements, which strict XML
// would not allow but TinyXML reads.
const char* kConfig =
    "<?xml version=\"1.0\" ?>\n"
    "<!-- settings -->\n"
    "<Config version=\"3\" scale=\"1.5\" empty=\"\" word=\"abc\" lead=\"12ab\">\n"
    "  <Video>\n"
    "    <Width>1024</Width>\n"
    "    <Gamma>0.75</Gamma>\n"
    "    <!-- between elements -->\n"
    "    <Mode fullscreen=\"1\"/>\n"
    "  </Video>\n"
    "  <Empty></Empty>\n"
    "</Config>\n"
    "<Second><Video id=\"2\"/></Second>\n";

// Builds the argument for GoToPath with the outermost name first, relative to where the handle
// stands.
CBaseStringList Path(std::initializer_list<const char*> names) {
    CBaseStringList list;
    for (const char* n : names) list.Add(n);
    return list;
}
}  // namespace

class XmlFileTest : public FsTest {
protected:
    // The file is written again for every test, so one that saves over it does not affect the
    // others. The base fixture is constructed first, so dir is ready here.
    XmlFileTest() { dir.WriteFile("Base/Config.xml", kConfig); }
};

TEST_F(XmlFileTest, HandleNavigatesNodesOfEveryKind) {
    CXmlFile file("base\\config.xml");
    ASSERT_TRUE(file.IsLoaded());
    CXmlNodeHandle h(file);
    EXPECT_EQ(h.GetName(), "Config");
    ASSERT_TRUE(h.ToFirstChild());
    EXPECT_EQ(h.GetName(), "Video");
    ASSERT_TRUE(h.ToFirstChild());
    int width = 0;
    // The text is read from the first child of the current element while the handle stays on
    // Width, as the step to the next sibling shows.
    EXPECT_TRUE(h.GetTextInt(width));
    EXPECT_EQ(width, 1024);
    ASSERT_TRUE(h.ToNextSibling());
    float gamma = 0;
    EXPECT_TRUE(h.GetTextFloat(gamma));
    EXPECT_FLOAT_EQ(gamma, 0.75f);
    ASSERT_TRUE(h.ToNextSibling());
    EXPECT_TRUE(h.IsComment());  // sibling loops see comments, whose attributes are all missing
    EXPECT_EQ(h.GetAttribute("fullscreen"), "");
    EXPECT_FALSE(h.SetAttribute("a", "b"));
    ASSERT_TRUE(h.ToNextSibling());
    EXPECT_EQ(h.GetName(), "Mode");
    // Mode is the last child. A sideways step that fails leaves the handle where it was, unlike a
    // failed GoToPath, which moves it to none.
    EXPECT_FALSE(h.ToNextSibling());
    EXPECT_EQ(h.GetName(), "Mode");
    EXPECT_TRUE(h.ToParent());
    EXPECT_TRUE(h.ToParent());
    EXPECT_EQ(h.GetName(), "Config");
    EXPECT_TRUE(h.ToParent());  // onto the document: none
    EXPECT_EQ(h.GetName(), "");
    EXPECT_EQ(h.GetNode(), nullptr);
    EXPECT_FALSE(h.ToParent());
    EXPECT_FALSE(h.IsComment());
    EXPECT_FALSE(h.ToNextSibling());
    ASSERT_TRUE(h.ToFirstChild());  // the document's first node: the declaration
    EXPECT_NE(h.GetNode()->ToDeclaration(), nullptr);
    ASSERT_TRUE(h.ToRoot());
    EXPECT_EQ(h.GetName(), "Config");
}

TEST_F(XmlFileTest, FindSearchesDepthFirstAndOnAlongTheSiblings) {
    CXmlFile file("base/config.xml");
    CXmlNodeHandle h(file);
    EXPECT_TRUE(h.Find("Mode"));
    EXPECT_EQ(h.GetAttribute("fullscreen"), "1");
    // The search covers the node itself, its subtree and then its later siblings. Width comes
    // before Mode under the same parent, so it is not reached and the handle stays on Mode.
    EXPECT_FALSE(h.Find("Width"));  // never above the start's parent
    EXPECT_EQ(h.GetName(), "Mode");
    h.ToRoot();
    EXPECT_TRUE(h.Find("Second"));  // later top-level nodes
    h.ToRoot();
    // Going depth first, the Video inside Config is met before the one inside Second.
    EXPECT_TRUE(h.Find("Video"));
    EXPECT_EQ(h.GetNode()->Parent()->ValueStr(), "Config");
    EXPECT_TRUE(h.Find("Video"));  // the node itself matches first
    EXPECT_TRUE(h.Find("Width"));
    // Three steps up lead from Width to Video, to Config and then to none.
    h.ToParent();
    h.ToParent();
    h.ToParent();
    EXPECT_FALSE(h.Find("Config"));  // at none nothing is found
}

TEST_F(XmlFileTest, GoToPathFindsCreatesAndFailsToNone) {
    CXmlFile file("base/config.xml");
    CXmlNodeHandle h(file);
    EXPECT_TRUE(h.GoToPath(Path({"Video", "Width"}), false));
    EXPECT_EQ(h.GetText(), "1024");
    h.ToRoot();
    // Video exists but Height does not, and the handle does not stop halfway at Video: it ends at
    // none.
    EXPECT_FALSE(h.GoToPath(Path({"Video", "Height"}), false));
    EXPECT_EQ(h.GetNode(), nullptr);
    // From none the walk starts at the document.
    EXPECT_TRUE(h.GoToPath(Path({"Second", "Video"}), false));
    int id = 0;
    EXPECT_TRUE(h.GetAttributeInt("id", id));
    EXPECT_EQ(id, 2);

    h.ToRoot();
    EXPECT_TRUE(h.GoToPath(Path({"Video", "Height"}), true));  // only the missing part is made
    // Height was just created and has no child, so setting its text also has to add the text node.
    EXPECT_TRUE(h.SetTextInt(768));
    const TiXmlElement* config = file.GetDocument().RootElement();
    int videos = 0;
    for (const TiXmlElement* e = config->FirstChildElement("Video"); e; e = e->NextSiblingElement("Video"))
        ++videos;
    EXPECT_EQ(videos, 1);
    // A created element goes after the existing children, so Height follows Mode and is now the
    // last child of Video.
    const TiXmlElement* height = config->FirstChildElement("Video")->LastChild()->ToElement();
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->ValueStr(), "Height");
    EXPECT_STREQ(height->GetText(), "768");
}

TEST_F(XmlFileTest, TypedGettersReportPresence) {
    CXmlFile file("base/config.xml");
    CXmlNodeHandle h(file);
    int i = -1;
    float f = -1;
    std::string s = "unchanged";
    EXPECT_TRUE(h.GetAttributeInt("version", i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(h.GetAttributeFloat("scale", f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(h.GetAttributeInt("lead", i));
    EXPECT_EQ(i, 12);
    // Text without leading digits reads as 0 and overwrites the output. CXmlDomElement differs
    // here: its reader leaves the output unchanged for such text.
    EXPECT_TRUE(h.GetAttributeInt("word", i));
    EXPECT_EQ(i, 0);
    // These getters treat an empty value like a missing one and leave the output alone, whereas
    // CXmlDomElement reports an empty attribute as present.
    EXPECT_FALSE(h.GetAttributeString("empty", s));  // present but empty
    EXPECT_FALSE(h.GetAttributeInt("missing", i));
    EXPECT_FALSE(h.GetAttributeFloat("empty", f));
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(h.GetAttributeString("word", s));
    EXPECT_EQ(s, "abc");
    EXPECT_FALSE(h.GetTextString(s));  // Config's first child is an element
    h.GoToPath(Path({"Empty"}), false);
    EXPECT_FALSE(h.GetTextInt(i));
    // An element without children receives a new text node. Config below refuses, because its
    // first child is the Video element and is neither replaced nor pushed aside.
    EXPECT_TRUE(h.SetText("now"));
    EXPECT_EQ(h.GetText(), "now");
    h.ToRoot();
    EXPECT_FALSE(h.SetText("x"));  // first child is no text node
}

TEST_F(XmlFileTest, AttributeListWalksTheCurrentElementInDocumentOrder) {
    CXmlFile file("base/config.xml");
    CXmlNodeHandle h(file);
    using SAttributes = std::vector<std::pair<std::string, std::string>>;
    // The list includes the attribute with the empty value, so it can tell empty from missing
    // where the typed getters cannot.
    EXPECT_EQ(h.GetAttributeList(), (SAttributes{{"version", "3"}, {"scale", "1.5"}, {"empty", ""}, {"word", "abc"},
                                                 {"lead", "12ab"}}));
    ASSERT_TRUE(h.Find("Width"));
    EXPECT_TRUE(h.GetAttributeList().empty());
    ASSERT_TRUE(h.ToFirstChild());  // the text node "1024"
    EXPECT_TRUE(h.GetAttributeList().empty());
    CXmlNodeHandle none(file);
    none.ToParent();
    EXPECT_TRUE(none.GetAttributeList().empty());
}

TEST_F(XmlFileTest, SettersWriteExactNumbersAndSaveWithCrLf) {
    {
        CXmlFile file("base/config.xml");
        CXmlNodeHandle h(file);
        EXPECT_TRUE(h.SetAttributeFloat("scale", 0.5f));
        // Floats are written here with nine decimals, one more than CXmlDomElement uses. The
        // chosen values are exact in binary, so no rounding shows.
        EXPECT_EQ(h.GetAttribute("scale"), "0.500000000");
        EXPECT_TRUE(h.SetAttributeFloat("big", 1234.25f));
        EXPECT_EQ(h.GetAttribute("big"), "1234.250000000");
        EXPECT_TRUE(h.SetAttributeInt("version", -3));
        EXPECT_TRUE(h.SetAttribute("word", "a<b"));
        // AddChild also moves the handle onto the new element, so the 42 becomes the text of Added
        // and not of Config.
        EXPECT_TRUE(h.AddChild("Added"));
        EXPECT_TRUE(h.SetTextInt(42));
        EXPECT_TRUE(file.Save());
        EXPECT_TRUE(file.SaveAs("copy.xml"));
        EXPECT_FALSE(file.SaveAs("missing\\dir\\x.xml"));
    }
    const std::string saved = dir.ReadFile("Base/Config.xml");
    EXPECT_NE(saved.find("\r\n"), std::string::npos);
    // Line ends must not be doubled on the way out, so two line feeds in a row may not occur.
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);
    EXPECT_EQ(saved, dir.ReadFile("copy.xml"));

    CXmlFile again("base/config.xml");
    ASSERT_TRUE(again.IsLoaded());
    CXmlNodeHandle h(again);
    EXPECT_EQ(h.GetAttribute("version"), "-3");
    // The less-than sign has to be escaped on saving and turned back on loading for this value to
    // survive.
    EXPECT_EQ(h.GetAttribute("word"), "a<b");
    EXPECT_TRUE(h.GoToPath(Path({"Added"}), false));
    EXPECT_EQ(h.GetText(), "42");
    CXmlNodeHandle top(again);
    EXPECT_TRUE(top.ToParent());
    EXPECT_TRUE(top.GoToPath(Path({"Second", "Video"}), false));  // every top-level element survives
}

TEST_F(XmlFileTest, EmptyBrokenMissingAndPackedFiles) {
    dir.WriteFile("only-comment.xml", "<!-- nothing -->");
    CXmlFile empty("only-comment.xml");
    ASSERT_TRUE(empty.IsLoaded());
    CXmlNodeHandle h(empty);
    // A file holding just a comment loads, but has no root element, so the handle starts at none.
    // AddChild has no element to work on there, while a creating GoToPath can build the root.
    EXPECT_EQ(h.GetNode(), nullptr);
    EXPECT_FALSE(h.AddChild("x"));
    EXPECT_TRUE(h.GoToPath(Path({"Root", "Child"}), true));
    EXPECT_TRUE(h.ToRoot());
    EXPECT_EQ(h.GetName(), "Root");

    dir.WriteFile("broken.xml", "<a><b></a>");
    // Text that does not parse, or an empty file, is reported through IsLoaded without an
    // exception. A file that cannot be found throws instead.
    EXPECT_FALSE(CXmlFile("broken.xml").IsLoaded());
    dir.WriteFile("zero.xml", "");
    EXPECT_FALSE(CXmlFile("zero.xml").IsLoaded());
    try {
        CXmlFile missing("missing.xml");
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 7);
    }
    paks.Add("base\\packed.xml", "<r v=\"1\"/>");
    CXmlFile packed("Base/Packed.xml");
    EXPECT_TRUE(packed.IsLoaded());
    EXPECT_EQ(CXmlNodeHandle(packed).GetAttribute("v"), "1");
}

TEST_F(XmlFileTest, HandlesAreCounted) {
    CXmlFile file("base/config.xml");
    CXmlFile other("base/config.xml");
    {
        CXmlNodeHandle a(file);
        CXmlNodeHandle b(a);
        EXPECT_EQ(file.GetHandleCount(), 2);
        CXmlNodeHandle c(other);
        // Assignment gives up the old file and joins that of b, so other drops from one handle to
        // zero while file rises from two to three.
        c = b;
        EXPECT_EQ(file.GetHandleCount(), 3);
        EXPECT_EQ(other.GetHandleCount(), 0);
    }
    EXPECT_EQ(file.GetHandleCount(), 0);
}
