/*
 * Exercises the DOM wrappers over TinyXML, from reading and writing files down to single
 * attributes. A document is loaded by a path that ignores case and slash direction, from a
 * directory or a pak, and its nodes come back as CXmlDomElement. Elements are also built by hand,
 * copied into a parent, saved and read back. Failures arrive as CFsException with a code and the
 * file name. The last test needs no file system and reads typed values from attributes set in
 * memory.
 */
#include "BaseStreamException.h"
#include "FsTestFixture.h"
#include "XmlDomDocument.h"
#include "XmlDomElement.h"

TEST_F(FsTest, DomDocumentLoadsThroughTheFileSystemAndThrowsOnErrors) {
    dir.WriteFile("Fx/Spark.xml",
                  "<?xml version=\"1.0\"?><Effect name=\"spark\"><Emitter rate=\"5\"/><!-- c --></Effect>");
    CXmlDomDocument doc;
    doc.Load("fx\\spark.xml");
    CXmlDomElement* root = doc.GetRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetValue(), "Effect");
    // Cast turns a plain TinyXML node pointer into the derived element type, and the checks here
    // and below use a non-null result as proof of that type.
    CXmlDomElement* emitter = CXmlDomElement::Cast(root->GetFirstChild());
    ASSERT_NE(emitter, nullptr);  // parsed elements are DOM elements all the way down
    int rate = 0;
    EXPECT_TRUE(emitter->GetAttributeInt("rate", rate));
    EXPECT_EQ(rate, 5);
    ASSERT_NE(emitter->GetNextSibling(), nullptr);
    EXPECT_EQ(emitter->GetNextSibling()->ToComment()->ValueStr(), " c ");

    paks.Add("fx\\packed.xml", "<P/>");
    // The same document object is loaded a second time and its root becomes the packed P, so root
    // and emitter from the first load must not be used from here on.
    doc.Load("FX/PACKED.XML");
    EXPECT_EQ(doc.GetRootElement()->GetValue(), "P");

    // The b element is still open when a closes. The file is found but does not parse, which gives
    // code 2, while a file that cannot be found gives code 7 below.
    dir.WriteFile("bad.xml", "<a><b></a>");
    try {
        doc.Load("bad.xml");
        // FAIL leaves the test at once, so a Load that does not throw cannot slip past the checks
        // in the handler.
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 2);
        EXPECT_EQ(e.GetMessage(), "Error reading XML. (bad.xml)");
    }
    try {
        doc.Load("missing.xml");
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 7);
    }
}

TEST_F(FsTest, DomBuildsCopiesAndSaves) {
    CXmlDomElement track("Track");
    track.SetAttributeString("name", "intro");
    track.SetAttributeInt("keys", 2);
    track.SetAttributeFloat("length", 0.5);
    // Floats are stored as text with eight decimals, so 0.5 becomes 0.50000000 and the 1/3 set
    // below is saved as 0.33333333.
    EXPECT_EQ(*track.Attribute(std::string("length")), "0.50000000");
    CXmlDomElement key("Key");
    key.SetAttributeFloat("t", 1.0 / 3.0);
    // The returned pointer refers to the copy inside track, so later edits meant for the tree must
    // go through first and not through key.
    TiXmlNode* first = track.AppendChild(key);
    key.SetAttributeInt("changed", 1);  // the parent keeps its own copy
    EXPECT_EQ(first->ToElement()->Attribute("changed"), nullptr);
    EXPECT_NE(CXmlDomElement::Cast(first), nullptr);
    track.AppendChild(TiXmlComment("note"));
    CXmlDomElement head("Head");
    TiXmlNode* prepended = track.PrependChild(head);  // before the first element
    EXPECT_EQ(track.GetFirstChild(), prepended);
    EXPECT_NE(CXmlDomElement::Cast(prepended), nullptr);
    CXmlDomElement bare("Bare");
    bare.AppendChild(TiXmlText("text"));
    bare.PrependChild(head);  // no child element: at the end
    EXPECT_EQ(bare.LastChild()->ValueStr(), "Head");

    CXmlDomDocument doc;
    doc.AppendChild(track);
    // The parent step is folded away, since the file is read back as track.xml directly under the
    // test directory and the test makes no directory called out.
    doc.Save("out\\..\\track.xml");
    const std::string saved = dir.ReadFile("track.xml");
    EXPECT_NE(saved.find("t=\"0.33333333\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\n"), std::string::npos);

    CXmlDomDocument back;
    back.Load("TRACK.XML");
    ASSERT_NE(back.GetRootElement(), nullptr);
    std::string name;
    EXPECT_TRUE(back.GetRootElement()->GetAttributeString("name", name));
    EXPECT_EQ(name, "intro");

    try {
        doc.Save("missing\\dir\\x.xml");
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 8);
        EXPECT_EQ(e.GetFileName(), "missing\\dir\\x.xml");
        EXPECT_EQ(e.GetMessage(), "Could not save file. Remove write protection ? (missing\\dir\\x.xml)");
    }
}

TEST(XmlDomElement, TypedReadersScanTheirFormats) {
    CXmlDomElement e("E");
    e.SetAttribute("empty", "");
    e.SetAttribute("v3", "1.5, -2, 3.25");
    e.SetAttribute("blanks", "4 5 6");
    e.SetAttribute("v4", "1,2,3,4");
    e.SetAttribute("hex", "0x10");
    e.SetAttribute("zero", "0");
    e.SetAttribute("word", "yes");
    e.SetAttribute("num", "42.9abc");

    std::string s = "x";
    EXPECT_TRUE(e.GetAttributeString("empty", s));  // empty values are present
    EXPECT_EQ(s, "");
    EXPECT_FALSE(e.GetAttributeString("missing", s));

    float x = -1, y = -1, z = -1, w = -1;
    EXPECT_TRUE(e.GetAttributeVector3("v3", x, y, z));
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 3.25f);
    // The outputs go back to -1 so that components the scan does not reach can be told from ones
    // it wrote.
    x = y = z = -1;
    EXPECT_TRUE(e.GetAttributeVector3("blanks", x, y, z));  // only the first scans
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(z, -1.0f);
    EXPECT_TRUE(e.GetAttributeVector4("v4", x, y, z, w));
    EXPECT_EQ(w, 4.0f);
    // A reader for two components accepts a value with three and ignores the rest. y held 2 from
    // v4, so -2 shows that it was written again.
    EXPECT_TRUE(e.GetAttributeVector2("v3", x, y));
    EXPECT_EQ(y, -2.0f);
    EXPECT_FALSE(e.GetAttributeVector2("missing", x, y));

    struct BoolCase {
        const char* attribute;
        bool present, value;
    } bools[] = {{"hex", true, true}, {"zero", true, false}, {"word", true, false}, {"missing", false, true}};
    // b starts as true in each round. That shows the missing attribute leaving it alone, and "yes"
    // turning it to false because the text does not scan as a number, while 0x10 scans as
    // non-zero.
    for (const BoolCase& c : bools) {
        bool b = true;
        EXPECT_EQ(e.GetAttributeBool(c.attribute, b), c.present) << c.attribute;
        EXPECT_EQ(b, c.value) << c.attribute;
    }

    int i = 7;
    // The integer scan of "42.9abc" stops at the point and gives 42, while the double scan below
    // goes on to the letters and gives 42.9.
    EXPECT_TRUE(e.GetAttributeInt("num", i));
    EXPECT_EQ(i, 42);
    // The return value tells that the attribute exists, not that it could be read, so a caller
    // must set a default beforehand.
    EXPECT_TRUE(e.GetAttributeInt("word", i));  // does not scan: unchanged
    EXPECT_EQ(i, 42);
    double d = 0;
    EXPECT_TRUE(e.GetAttributeDouble("num", d));
    EXPECT_DOUBLE_EQ(d, 42.9);
    float f = 0;
    EXPECT_TRUE(e.GetAttributeFloat("v3", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_FALSE(e.GetAttributeFloat("missing", f));
}
