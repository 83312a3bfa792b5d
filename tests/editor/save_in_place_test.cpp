// Saving writes the user's host file in place: the backup is a copy with the file's mode, and
// the file keeps its host entry (inode, mode, name as the host spells it, hard links, symlink
// and target).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "host_files_fixture.h"
#include "pc/machine.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;

// These tests load, edit and save through the editor, then check the result from the host side, so
// a DOS name and its host file are compared independently.
class SaveInPlaceTest : public HostFilesTest {
protected:
    // Yields bare file names, not paths. A set makes the comparison independent of directory
    // order, and an exact match shows a stray extra file as well as a missing backup.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(root)) out.insert(entry.path().filename().string());
        return out;
    }
};

TEST_F(SaveInPlaceTest, TheHostFileKeepsItsEntry) {
    struct Case {
        const char* what;
        // Runs only after the loop has emptied the directory, not while the table is built.
        std::function<void()> make;  // creates `entry` holding "old\r\n"
        const char* dosName;         // the name the editor loads and saves
        const char* entry;           // the host name the user sees
        // Differs from `entry` in two rows: link.txt leads to target.txt, while two.txt and
        // one.txt are two names of one inode, so text saved through one must show up in the other.
        const char* written;         // the host file that holds the text (a symlink's target)
        bool saves;
        const char* backup;  // host name of the backup, "" for none
    } cases[] = {
        {"a private file",
         [&] {
             put("private.txt", "old\r\n");
             // Set explicitly because the mode of a newly created file depends on the umask.
             chmod(host("private.txt").c_str(), 0600);
         },
         "D:\\PRIVATE.TXT", "private.txt", "private.txt", true, "private.bak"},
        {"a file everybody may read",
         [&] {
             put("notes.txt", "old\r\n");
             chmod(host("notes.txt").c_str(), 0644);
         },
         "D:\\NOTES.TXT", "notes.txt", "notes.txt", true, "notes.bak"},
        {"a file its group may write",
         [&] {
             put("shared.txt", "old\r\n");
             chmod(host("shared.txt").c_str(), 0660);
         },
         "D:\\SHARED.TXT", "shared.txt", "shared.txt", true, "shared.bak"},
        {"a mixed-case name", [&] { put("Notes.TXT", "old\r\n"); }, "D:\\NOTES.TXT", "Notes.TXT", "Notes.TXT", true,
         "notes.bak"},
        {"a long name with a space, by its alias", [&] { put("my file.txt", "old\r\n"); }, "D:\\MYFILE~1.TXT",
         "my file.txt", "my file.txt", true, "myfile~1.bak"},
        {"a long name with a space, by that name", [&] { put("my file.txt", "old\r\n"); }, "D:\\MY FILE.TXT",
         "my file.txt", "my file.txt", true, "myfile~1.bak"},
        {"a UTF-8 name, typed in CP437", [&] { put("na\xc3\xafve.txt", "old\r\n"); }, "D:\\NA\x8bVE.TXT",
         "na\xc3\xafve.txt", "na\xc3\xafve.txt", true, "na\xc3\xafve.bak"},
        {"a symlinked file",
         [&] {
             put("target.txt", "old\r\n");
             // The relative target resolves against the link's own directory, so it means
             // target.txt in root.
             fs::create_symlink("target.txt", host("link.txt"));
         },
         "D:\\LINK.TXT", "link.txt", "target.txt", true, "link.bak"},
        {"a read-only file",
         [&] {
             put("ro.txt", "old\r\n");
             // Must follow put(), which needs to open the file for writing.
             chmod(host("ro.txt").c_str(), 0444);
         },
         "D:\\RO.TXT", "ro.txt", "ro.txt", false, ""},
        {"a hard link",
         [&] {
             put("one.txt", "old\r\n");
             fs::create_hard_link(host("one.txt"), host("two.txt"));
         },
         "D:\\TWO.TXT", "two.txt", "one.txt", true, "two.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two rows use "my file.txt" and the same backup name. Without a clean directory the first
        // row's backup would already be in namesBefore and the second row would prove less.
        fs::remove_all(root);
        fs::create_directory(root);
        c.make();
        struct stat before, beforeWritten;
        // lstat describes a symlink itself and stat describes what it leads to, so a link replaced
        // by a regular file is noticed as well as a replaced target.
        ASSERT_EQ(lstat(host(c.entry).c_str(), &before), 0);
        ASSERT_EQ(stat(host(c.written).c_str(), &beforeWritten), 0);
        std::set<std::string> namesBefore = names();

        Ed& x = ed();
        ASSERT_TRUE(x.ed->load(x.m, c.dosName, true));
        x.type("new ");
        x.run(cmd::Save);

        struct stat after, afterWritten;
        ASSERT_EQ(lstat(host(c.entry).c_str(), &after), 0) << "the name is still there";
        ASSERT_EQ(stat(host(c.written).c_str(), &afterWritten), 0);
        // A save that wrote a new file and renamed it over the old one would normally show a
        // different inode here.
        EXPECT_EQ(after.st_ino, before.st_ino) << "same host entry";
        EXPECT_EQ(after.st_mode, before.st_mode) << "same mode, still a symlink if it was one";
        EXPECT_EQ(afterWritten.st_ino, beforeWritten.st_ino);
        EXPECT_EQ(afterWritten.st_nlink, beforeWritten.st_nlink) << "hard links kept";
        std::set<std::string> expected = namesBefore;
        // An empty string adds nothing, so the read-only row must end with exactly the names it
        // began with.
        if (*c.backup) expected.insert(c.backup);
        EXPECT_EQ(names(), expected) << "no second file beside the user's";
        if (c.saves) {
            EXPECT_TRUE(x.script.errors.empty()) << x.script.errors[0].second;
            EXPECT_EQ(get(c.written), "new old\r\n");
            EXPECT_EQ(get(c.backup), "old\r\n");
            struct stat bak;
            ASSERT_EQ(stat(host(c.backup).c_str(), &bak), 0);
            // The left mask also keeps the setuid, setgid and sticky bits, so a backup carrying
            // any of them fails. For the shared file both sides must be 0660.
            EXPECT_EQ(bak.st_mode & 07777, beforeWritten.st_mode & 0777) << "the backup shares the file's mode";
            EXPECT_FALSE(x.ed->testOption(opt::Modified));
        } else {
            ASSERT_EQ(x.script.errors.size(), 1u);
            EXPECT_EQ(x.script.errors[0].second, std::string("Error saving ") + c.dosName + ": access denied");
            EXPECT_EQ(get(c.written), "old\r\n");
            EXPECT_TRUE(x.ed->testOption(opt::Modified));
            // A refused save leaves the edit in memory. The empty last element is the line after
            // the final CRLF.
            EXPECT_EQ(x.lines(), (std::vector<std::string>{"new old", ""}));
        }
    }
}

TEST_F(SaveInPlaceTest, ALinkAtTheBackupsNameIsNeverWrittenThrough) {
    put("n.txt", "old\r\n");
    put("elsewhere", "theirs");
    // The link's target is writable by its owner, so its mode is not what keeps the text "theirs"
    // intact.
    chmod(host("elsewhere").c_str(), 0644);
    fs::create_symlink("elsewhere", host("n.bak"));
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\N.TXT", true));
    x.type("new ");
    x.run(cmd::Save);
    ASSERT_EQ(x.script.errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(x.script.errors[0].second.rfind("Unable to make backup D:\\N.BAK", 0), 0u) << x.script.errors[0].second;
    EXPECT_EQ(get("elsewhere"), "theirs");
    EXPECT_EQ(get("n.txt"), "old\r\n") << "nothing is written without its backup";
    EXPECT_TRUE(fs::is_symlink(host("n.bak")));
}

// Swapping the extension of X.BAK for .BAK gives the same name, so source and backup would be one
// file. The save must go through without an error.
TEST_F(SaveInPlaceTest, ABackupFileSavedUnderItsOwnNameIsNotCopiedOverItself) {
    put("x.bak", "old\r\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\X.BAK", true));
    x.type("new ");
    x.run(cmd::Save);
    EXPECT_TRUE(x.script.errors.empty());
    EXPECT_EQ(get("x.bak"), "new old\r\n");
}

TEST_F(SaveInPlaceTest, ATextNotLoadedWholeAsksBeforeItReplacesItsFile) {
    std::string big;
    // Each line takes 22 bytes plus the digits of i, 50890 bytes in all, against a heap of 0x6000
    // (24576) bytes in the first case.
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + " of a long file\r\n";
    std::string cut = std::string(300, 'x') + "\r\nnext\r\n";
    struct Case {
        const char* what;
        std::string content;
        uint32_t heap;
    } cases[] = {{"a partial load", big, 0x6000}, {"a cut line", cut, 0x40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directory(root);
        put("f.txt", c.content);
        Ed& x = ed(c.heap);
        ASSERT_TRUE(x.ed->load(x.m, "D:\\F.TXT", true));
        // load() returns true even though the text is incomplete; the shortfall shows up as one
        // reported error. It is cleared so that the later check covers the saves alone.
        ASSERT_EQ(x.script.errors.size(), 1u);
        x.script.errors.clear();
        const std::string ask = "D:\\F.TXT was not loaded whole. Overwrite it?";

        x.script.answers = {EdwinCore::No};
        x.run(cmd::Save);
        EXPECT_EQ(x.script.prompts, std::vector<std::string>{ask});
        EXPECT_EQ(get("f.txt"), c.content) << "No leaves the file";
        EXPECT_EQ(names(), std::set<std::string>{"f.txt"}) << "and makes no backup";

        x.script.prompts.clear();
        x.script.answers = {EdwinCore::Yes};
        x.run(cmd::Save);
        EXPECT_EQ(x.script.prompts, std::vector<std::string>{ask});
        // The file now lacks what was not loaded, which leaves f.bak as the only whole copy.
        EXPECT_NE(get("f.txt"), c.content);
        EXPECT_EQ(get("f.bak"), c.content) << "the backup holds the whole file";

        x.script.prompts.clear();
        x.at(2, 1);
        x.type("more ");
        x.run(cmd::Save);
        EXPECT_TRUE(x.script.prompts.empty()) << "asked once";
        // Copying f.txt again at this point would replace the whole text with the shortened one.
        EXPECT_EQ(get("f.bak"), c.content) << "a second save keeps the whole backup";
        EXPECT_NE(get("f.txt").find("\r\nmore "), std::string::npos);
        EXPECT_TRUE(x.script.errors.empty());

        x.script.fileNames = {"D:\\OTHER.TXT"};
        x.run(cmd::SaveAs);
        // The exact list holds the file name prompt alone, which rules out the overwrite question.
        EXPECT_EQ(x.script.prompts, std::vector<std::string>{"Save file as: "}) << "another name is not asked about";
        EXPECT_EQ(get("other.txt"), get("f.txt"));
    }
}

}  // namespace
}  // namespace editor::test
