// SPDX-License-Identifier: MIT
// The registry file that stands in for the registry where there is none: the text as
// regedit reads it (REGEDIT4 and version 5.00, in each byte form), the rewrite that
// deletes a key, and the refusal of files that others could have written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>
#include <string>

#include "platform/posix/registry_encoding.h"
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

    void Write(const std::string& text) {
        ASSERT_TRUE(test::WriteWholeFile(file_, text));
        ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);  // whatever the umask
        ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    }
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

// UTF-16LE with its byte order mark, from ASCII or UTF-8 text (as regedit saves files).
std::string Utf16Le(const std::string& text) {
    return regfile::EncodeRegistryText(text, regfile::ByteForm::kUtf16Le);
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string kVersion5 =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n"
    "\"Total\"=dword:00000002\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\n"
    "\"Path\"=\"C:\\\\Visor\\\\L\xC3\xBCmarra \xE2\x82\xAC.exe\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\1]\n"
    "\"Path\"=\"one\"\n";

struct FormCase {
    const char* name;
    std::string bytes;   // the file as written
    std::string header;  // the bytes it starts with, kept by a rewrite
    bool crlf;
};

class RegistryFileForms : public RegistryFile, public ::testing::WithParamInterface<FormCase> {};

// Every form regedit writes (and an editor may have turned it into) is read; deleting a
// record writes the file back in the form it was read in.
TEST_P(RegistryFileForms, ReadAndRewrittenInTheirOwnForm) {
    const FormCase& c = GetParam();
    Write(c.bytes);
    RegistryKey record;
    ASSERT_TRUE(record.OpenMachine("SOFTWARE\\Test\\0")) << c.name;
    char path[64];
    std::uint32_t size = sizeof path;
    ASSERT_TRUE(record.Query("Path", path, size));
    EXPECT_EQ(std::string(path, size),
              std::string("C:\\Visor\\L\xC3\xBCmarra \xE2\x82\xAC.exe\0", 26));

    ASSERT_TRUE(DeleteMachineKey("SOFTWARE\\Test\\0"));
    const std::string after = Text();
    EXPECT_EQ(after.substr(0, c.header.size()), c.header) << c.name;
    regfile::DecodedText decoded = regfile::DecodeRegistryBytes(after);
    EXPECT_EQ(decoded.text.find("\\0]"), std::string::npos) << decoded.text;
    EXPECT_EQ(decoded.text.find("\r\n") != std::string::npos, c.crlf) << c.name;
    if (c.crlf) {
        EXPECT_EQ(decoded.text.find_first_of('\n'), decoded.text.find("\r\n") + 1);
    }
    RegistryKey one;
    EXPECT_TRUE(one.OpenMachine("SOFTWARE\\Test\\1"));
    EXPECT_FALSE(one.OpenMachine("SOFTWARE\\Test\\0"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RegistryFileForms,
    testing::Values(
        FormCase{"Version5Utf16Crlf", Utf16Le(Crlf(kVersion5)), "\xFF\xFEW", true},
        FormCase{"Version5Utf16Lf", Utf16Le(kVersion5), "\xFF\xFEW", false},
        FormCase{"Version5Utf8Mark", "\xEF\xBB\xBF" + Crlf(kVersion5), "\xEF\xBB\xBFWindows", true},
        FormCase{"Version5Utf8", kVersion5, "Windows Registry Editor", false},
        FormCase{"Regedit4Utf8MarkCrlf", "\xEF\xBB\xBF" + Crlf("REGEDIT4" + kVersion5.substr(36)),
                 "\xEF\xBB\xBFREGEDIT4\r\n", true},
        FormCase{"Regedit4Utf16", Utf16Le("REGEDIT4" + kVersion5.substr(36)), "\xFF\xFER", false}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// A key recreated through a subkey gets its deletion section with the file's own line end.
TEST_F(RegistryFile, AddedDeletionSectionKeepsCrlf) {
    Write(
        Utf16Le(Crlf("Windows Registry Editor Version 5.00\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\n"
                     "\"a\"=\"b\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0\\Sub]\n"
                     "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0\\Sub]")));
    ASSERT_TRUE(DeleteMachineKey("SOFTWARE\\Test\\0"));
    const std::string text = regfile::DecodeRegistryBytes(Text()).text;
    EXPECT_NE(text.find("\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\0]\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
}

// Text that is not well-formed UTF-16 is read with U+FFFD in place of the broken units.
TEST(RegistryEncoding, BrokenUtf16BecomesReplacementCharacters) {
    const std::string lone = std::string(
                                 "\xFF\xFE"
                                 "a\0\x00\xD8"
                                 "b\0\x00\xDC",
                                 10) +
                             "c";
    EXPECT_EQ(regfile::DecodeRegistryBytes(lone).text,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(regfile::EncodeRegistryText("a\xC3\xBC\xF0\x9F\x98\x80", regfile::ByteForm::kUtf16Le),
              std::string("\xFF\xFE"
                          "a\0\xFC\0\x3D\xD8\x00\xDE",
                          10));
}

// Whoever can write the records file chooses the program every link starts: a file that
// group or others may write, or that someone else owns, is not read (nor rewritten).
TEST_F(RegistryFile, UnsafeFilesAreRefusedWithTheirReason) {
    struct Case {
        mode_t mode;
        const char* reason;
    };
    for (const Case& c : {Case{0666, "refused: writable by group or others (mode 0666)"},
                          Case{0620, "refused: writable by group or others (mode 0620)"},
                          Case{0602, "refused: writable by group or others (mode 0602)"}}) {
        Write(kRecords);
        ASSERT_EQ(::chmod(file_.c_str(), c.mode), 0);
        RegistryKey key;
        EXPECT_FALSE(key.OpenMachine("SOFTWARE\\Test")) << c.reason;
        EXPECT_FALSE(DeleteMachineKey("SOFTWARE\\Test\\0")) << c.reason;
        EXPECT_EQ(Text(), kRecords);
        EXPECT_NE(DescribeRecordsSource("SOFTWARE\\Test").find(c.reason), std::string::npos)
            << DescribeRecordsSource("SOFTWARE\\Test");
    }
    Write(kRecords);  // 0644, ours: read
    RegistryKey key;
    EXPECT_TRUE(key.OpenMachine("SOFTWARE\\Test"));
    EXPECT_NE(DescribeRecordsSource("SOFTWARE\\Test").find("key found"), std::string::npos);
    // Giving the file to another owner needs root, as ./lv test runs.
    ASSERT_EQ(::geteuid(), 0u) << "run the suite as root: the file is given to another owner";
    ASSERT_EQ(::chown(file_.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_FALSE(key.OpenMachine("SOFTWARE\\Test"));
    EXPECT_NE(DescribeRecordsSource("SOFTWARE\\Test").find("owned by uid 65534"), std::string::npos)
        << DescribeRecordsSource("SOFTWARE\\Test");
}

// A link on the way to the records can be re-pointed by whoever may rename in the folder
// that holds it: records reached through a link held in a folder others may write are
// refused, whether the link leads to their folder or the file itself is one that goes
// through it. In a sticky folder (as /tmp) a link of the user's stays the user's.
TEST_F(RegistryFile, RecordsReachedThroughALinkOthersCouldRepointAreRefused) {
    Write(kRecords);
    const std::string shared = dir_.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(dir_.Path().c_str(), (shared + "/records").c_str()), 0);
    const std::string safe = dir_.File("safe");
    ASSERT_EQ(::mkdir(safe.c_str(), 0755), 0);
    ASSERT_EQ(::symlink((shared + "/records/registry.reg").c_str(), (safe + "/linked.reg").c_str()),
              0);
    struct Case {
        mode_t sharedMode;
        std::string file;
        const char* reason;  // "" when the records are read
    };
    const std::string open = "folder " + shared + " is writable by group or others (mode 0777)";
    const Case cases[] = {
        {0777, shared + "/records/registry.reg", open.c_str()},
        {0777, safe + "/linked.reg", open.c_str()},
        {01777, shared + "/records/registry.reg", ""},
        {01777, safe + "/linked.reg", ""},
        {0755, safe + "/linked.reg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.sharedMode));
        ASSERT_EQ(::chmod(shared.c_str(), c.sharedMode), 0);
        ::setenv(kRegistryFileVariable, c.file.c_str(), 1);
        RegistryKey key;
        EXPECT_EQ(key.OpenMachine("SOFTWARE\\Test"), *c.reason == '\0');
        const std::string told = DescribeRecordsSource("SOFTWARE\\Test");
        EXPECT_NE(told.find(*c.reason == '\0' ? "key found" : c.reason), std::string::npos) << told;
    }
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
}

}  // namespace
}  // namespace lv::platform
