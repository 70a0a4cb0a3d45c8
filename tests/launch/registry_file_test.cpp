// The registry file that stands in for the registry where there is none: the REGEDIT4
// text as regedit reads it, and the rewrite that deletes a key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/posix/registry_text.h"
#include "platform/registry.h"
#include "support/files.h"

namespace lv::platform {
namespace {

using regfile::Tree;

Tree Parse(const std::string& text) { return Tree(regfile::ParseDocument(text)); }

std::string ValueOf(const Tree& tree, const std::string& key, const std::string& name) {
    const regfile::Value* value = tree.Find(key, name);
    return value != nullptr ? value->data : "<missing>";
}

const char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test";

TEST(RegistryText, ValueForms) {
    Tree tree = Parse(
        "REGEDIT4\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n"
        "@=\"default\"\n"
        "\"Path\"=\"C:\\\\Program Files\\\\Lumarra\\\\\"\n"
        "\"Quote\"=\"say \\\"hi\\\"\"   ; a comment behind a value\n"
        "\"Lines\"=\"a\\nb\\rc\\qd\"\n"
        "\"Empty\"=\"\"\n"
        "\"Total\"=dword:00000003\n"
        "\"Short\"=DWORD:ff\n"
        "\"Blob\"=hex:01,02 , 0a,\\\n"
        "   ff\n"
        "\"Expand\"=hex(2):25,00\n"
        "\"None\"=hex:\n"
        "\"Name \\\"x\\\"\"=\"named\"\n");
    EXPECT_EQ(ValueOf(tree, kKey, ""), std::string("default\0", 8));
    EXPECT_EQ(ValueOf(tree, kKey, "Path"), std::string("C:\\Program Files\\Lumarra\\\0", 26));
    EXPECT_EQ(ValueOf(tree, kKey, "Quote"), std::string("say \"hi\"\0", 9));
    EXPECT_EQ(ValueOf(tree, kKey, "Lines"), std::string("a\nb\rcqd\0", 8));
    EXPECT_EQ(ValueOf(tree, kKey, "Empty"), std::string("\0", 1));
    EXPECT_EQ(ValueOf(tree, kKey, "Total"), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(ValueOf(tree, kKey, "Short"), std::string("\xff\0\0\0", 4));
    EXPECT_EQ(ValueOf(tree, kKey, "Blob"), "\x01\x02\x0a\xff");
    EXPECT_EQ(ValueOf(tree, kKey, "Expand"), std::string("%\0", 2));
    EXPECT_EQ(ValueOf(tree, kKey, "None"), "");
    EXPECT_EQ(ValueOf(tree, kKey, "Name \"x\""), std::string("named\0", 6));
    EXPECT_EQ(tree.Find(kKey, "Total")->type, regfile::kTypeDword);
    EXPECT_EQ(tree.Find(kKey, "Path")->type, regfile::kTypeString);
    EXPECT_EQ(tree.Find(kKey, "Blob")->type, regfile::kTypeBinary);
    EXPECT_EQ(tree.Find(kKey, "Expand")->type, 2u);
}

TEST(RegistryText, MalformedLinesAreSkipped) {
    Tree tree = Parse(
        "REGEDIT4\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
        "\"Open\"=\"no closing quote\r\n"
        "\"Trail\"=\"x\" y\r\n"
        "\"Nul\"=\"a\\0b\"\r\n"
        "\"Word\"=dword:\r\n"
        "\"Hex\"=hex:zz\r\n"
        "\"Kind\"=sz:abc\r\n"
        "garbage line\r\n"
        "\"Good\"=\"kept\"\r\n");
    for (const char* name : {"Open", "Trail", "Nul", "Word", "Hex", "Kind"}) {
        EXPECT_EQ(tree.Find(kKey, name), nullptr) << name;
    }
    EXPECT_EQ(ValueOf(tree, kKey, "Good"), std::string("kept\0", 5));
}

TEST(RegistryText, SectionsApplyInOrder) {
    Tree tree = Parse(
        "REGEDIT4\n"
        "; keys and values compare without regard to case\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Test\\A\\Deep]\n"
        "\"v\"=\"1\"\n"
        "[hkey_local_machine\\SOFTWARE\\TEST]\n"
        "\"Gone\"=\"x\"\n"
        "\"GONE\"=-\n"
        "\"Kept\"=\"first\"\n"
        "\"kept\"=\"second\"\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\A]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\B]\n");
    EXPECT_TRUE(tree.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE"));  // created above its subkeys
    EXPECT_TRUE(tree.HasKey(kKey));
    EXPECT_FALSE(tree.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\A"));
    EXPECT_FALSE(tree.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\A\\Deep"));
    EXPECT_TRUE(tree.HasKey("HKEY_LOCAL_MACHINE\\software\\test\\b"));
    EXPECT_TRUE(tree.HasSubkeys(kKey));
    EXPECT_FALSE(tree.HasSubkeys("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\B"));
    EXPECT_EQ(tree.Find(kKey, "Gone"), nullptr);
    EXPECT_EQ(ValueOf(tree, kKey, "KEPT"), std::string("second\0", 7));
}

TEST(RegistryText, WithoutTheHeaderTheFileIsEmpty) {
    for (const char* text : {"", "REGEDIT5\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"a\"=\"b\"\n"}) {
        regfile::Document document = regfile::ParseDocument(text);
        EXPECT_FALSE(document.valid) << text;
        EXPECT_FALSE(Tree(document).HasKey(kKey)) << text;
    }
}

TEST(RegistryText, WithoutKeySectionsKeepsEverythingElse) {
    const std::string text =
        "REGEDIT4\n"
        "\n"
        "; the zero record\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\n"
        "\"Data\"=hex:01,\\\n"
        "  02\n"
        "\n"
        "; the one record\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\1]\n"
        "\"a\"=\"b\"\n"
        "[hkey_local_machine\\software\\test\\0]\n"
        "\"again\"=\"x\"\n";
    EXPECT_EQ(regfile::WithoutKeySections(text, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0"),
              "REGEDIT4\n"
              "\n"
              "; the zero record\n"
              "\n"
              "; the one record\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\1]\n"
              "\"a\"=\"b\"\n");
}

// The registry file as the platform layer reads and rewrites it.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override { ::setenv(kRegistryFileVariable, file_.c_str(), 1); }
    void TearDown() override { ::unsetenv(kRegistryFileVariable); }

    void Write(const std::string& text) { ASSERT_TRUE(test::WriteWholeFile(file_, text)); }
    std::string Text() const { return test::ReadWholeFile(file_).value_or("<unreadable>"); }

    test::TempDir dir_{"lvregfile"};
    std::string file_ = dir_.File("registry.reg");
};

const char kRecords[] =
    "REGEDIT4\n"
    "; records\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n"
    "\"Total\"=dword:00000002\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\n"
    "\"Name\"=\"zero\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\1]\n"
    "\"Name\"=\"one\"\n";

TEST_F(RegistryFile, KeysAndValuesReadThroughTheRegistryLayer) {
    Write(kRecords);
    RegistryKey main;
    ASSERT_TRUE(main.OpenMachine("software\\test"));
    std::int32_t total = 0;
    std::uint32_t size = sizeof total;
    ASSERT_TRUE(main.Query("Total", &total, size));
    EXPECT_EQ(total, 2);
    EXPECT_EQ(size, 4u);

    RegistryKey record;
    ASSERT_TRUE(record.OpenSubkey(main, "1"));
    char text[8];
    size = sizeof text;
    ASSERT_TRUE(record.Query("NAME", text, size));
    EXPECT_EQ(std::string(text, size), std::string("one\0", 4));
    size = 3;  // "one" and its NUL need 4 bytes
    EXPECT_FALSE(record.Query("Name", text, size));
    size = sizeof text;
    EXPECT_FALSE(record.Query("Missing", text, size));
    EXPECT_FALSE(record.OpenSubkey(main, "2"));
    EXPECT_FALSE(record.IsOpen());
    EXPECT_FALSE(main.Query("Total", text, size = 2));  // too little room for the number
}

TEST_F(RegistryFile, MissingFileIsAnEmptyRegistry) {
    RegistryKey key;
    EXPECT_FALSE(key.OpenMachine("SOFTWARE\\Test"));
    EXPECT_FALSE(DeleteMachineKey("SOFTWARE\\Test\\0"));
}

TEST_F(RegistryFile, DeleteRewritesTheFileKeepingItsModeAndTheRest) {
    Write(kRecords);
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    RegistryKey openBefore;
    ASSERT_TRUE(openBefore.OpenMachine("SOFTWARE\\Test\\0"));

    EXPECT_TRUE(DeleteMachineKey("SOFTWARE\\Test\\0"));
    EXPECT_EQ(Text(),
              "REGEDIT4\n"
              "; records\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n"
              "\"Total\"=dword:00000002\n"
              "\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\1]\n"
              "\"Name\"=\"one\"\n");
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);  // no scratch file left behind

    RegistryKey key;
    EXPECT_FALSE(key.OpenMachine("SOFTWARE\\Test\\0"));
    EXPECT_TRUE(key.OpenMachine("SOFTWARE\\Test\\1"));
    EXPECT_TRUE(openBefore.IsOpen());  // a key opened before keeps what it read

    EXPECT_FALSE(DeleteMachineKey("SOFTWARE\\Test\\0"));  // gone already
}

TEST_F(RegistryFile, KeyWithSubkeysIsNotDeleted) {
    Write(kRecords);
    EXPECT_FALSE(DeleteMachineKey("SOFTWARE\\Test"));
    EXPECT_EQ(Text(), kRecords);
}

// The key comes about again through a subkey that a later section deletes: removing the
// key's own sections is not enough, so a deletion section goes at the end.
TEST_F(RegistryFile, KeyRecreatedThroughASubkeyGetsADeletionSection) {
    Write(
        "REGEDIT4\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\n"
        "\"a\"=\"b\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0\\Sub]\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0\\Sub]");
    EXPECT_TRUE(DeleteMachineKey("SOFTWARE\\Test\\0"));
    RegistryKey key;
    EXPECT_FALSE(key.OpenMachine("SOFTWARE\\Test\\0"));
    EXPECT_TRUE(key.OpenMachine("SOFTWARE\\Test"));
    EXPECT_NE(Text().find("\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\n"), std::string::npos);
}

}  // namespace
}  // namespace lv::platform
