// The program table, listing, and program files on the memory card.
#include "basic_fixture.h"

#include "support/console_files.h"

#include <sys/stat.h>

#include <filesystem>

namespace basictest {
namespace {

using Lines = std::vector<std::string>;

// Types numbered lines into the interpreter's one program table and checks what is stored, printed
// and written to files. Enter and basic_EnterLine change the table and Stored reads it back as
// text, while Here marks a place in the console output that Since reads from. The table lasts from
// call to call, so a test that needs it empty again calls basic_Free. Saved files are found
// through CardFile and compared byte for byte.
class BasicStoreTest : public BasicTest {};

// A line is placed by its number but kept as typed, so 010 PRINT 2 takes the place of 10 PRINT 1
// with its leading zero intact. A number followed only by blanks deletes, and deleting a number
// that is not there changes nothing.
TEST_F(BasicStoreTest, EnteringStoresReplacesAndDeletesInOrder)
{
    struct Case {
        const char* name;
        Lines typed;
        Lines stored;
    } cases[] = {
        {"store then delete", {"10 PRINT 1", "10"}, {}},
        {"delete a missing line", {"10 PRINT 1", "20"}, {"10 PRINT 1"}},
        {"delete then insert", {"10 A=1", "20 B=2", "30 C=3", "20", "25 D=4"}, {"10 A=1", "25 D=4", "30 C=3"}},
        {"typed out of order", {"30 C", "10 A", "20 B"}, {"10 A", "20 B", "30 C"}},
        {"leading zeros replace", {"10 PRINT 1", "010 PRINT 2"}, {"010 PRINT 2"}},
        {"blanks after the number", {"10 \t "}, {}},
        {"negative number", {"5 X", "-5"}, {"-5", "5 X"}},
        {"deleting the first shifts", {"1 A", "2 B", "3 C", "1"}, {"2 B", "3 C"}},
    };
    for (const Case& c : cases) {
        basic_Free();
        Enter(c.typed);
        EXPECT_EQ(Stored(), c.stored) << c.name;
    }
    EXPECT_EQ(basic_Program[0].number, 2);
}

TEST_F(BasicStoreTest, LongLinesAndAFullTable)
{
    // Two characters for the number and blank plus 252 make 254, the longest line accepted. One
    // more is refused and leaves the stored line alone.
    std::string ok = "1 " + std::string(252, 'x');
    ASSERT_EQ(ok.size(), 254u);
    Mark mark = Here();
    basic_EnterLine(ok.c_str());
    basic_EnterLine((ok + "y").c_str());
    EXPECT_EQ(Since(mark), "Line too long\n");
    EXPECT_EQ(Stored(), Lines{ok});

    basic_Free();
    for (int i = 1; i <= BASIC_LINES; i++)
        basic_EnterLine((std::to_string(i * 10) + " X").c_str());
    mark = Here();
    basic_EnterLine("9999 DROPPED");  // greater than all: dropped silently
    EXPECT_EQ(Since(mark), "");
    basic_EnterLine("5 FIRST");  // the last line falls off the end
    Lines stored = Stored();
    ASSERT_EQ(stored.size(), (size_t)BASIC_LINES);
    EXPECT_EQ(stored.front(), "5 FIRST");
    // The table held 10 to 2560 in steps of ten, 256 lines, so putting 5 in front pushes out 2560
    // and leaves 2550 last.
    EXPECT_EQ(stored.back(), "2550 X");
}

TEST_F(BasicStoreTest, AFailedCopyChangesNothing)
{
    Enter({"10 A", "20 B", "30 C"});
    // The three lines insert, replace and append, so each way of adding text meets the failed
    // allocation.
    for (const char* line : {"15 NEW", "20 REPLACED", "40 LAST"}) {
        basic_FailAllocationsForTesting = 1;
        basic_EnterLine(line);
        EXPECT_EQ(Stored(), (Lines{"10 A", "20 B", "30 C"})) << line;
    }
}

TEST_F(BasicStoreTest, NoMemoryToSaveOrRunDoesNothing)
{
    Enter({"10 PRINT 1"});
    basic_FailAllocationsForTesting = 1;
    Mark mark = Here();
    basic_Save("none", 0);
    EXPECT_EQ(Since(mark), "");
    EXPECT_EQ(ReadWholeFile(CardFile("NONE.QVK")), "");
    basic_FailAllocationsForTesting = 1;
    Outcome run = RunProgram();
    EXPECT_EQ(run.all, "");
    EXPECT_EQ(run.steps.size(), 1u);
}

// The end number is left out: list 10 20 shows 10 and 19 but not 20.
TEST_F(BasicStoreTest, ListShowsTheHalfOpenRange)
{
    Enter({"5 A", "10 B", "19 C", "20 D"});
    struct Case {
        const char* command;
        const char* shown;
    } cases[] = {
        {"list", "5 A\n10 B\n19 C\n20 D\n"},
        {"list 10", "10 B\n19 C\n20 D\n"},
        {"list 10 20", "10 B\n19 C\n"},
        {"list 0 99999999999", "5 A\n10 B\n19 C\n20 D\n"},  // held at the int range
    };
    for (const Case& c : cases) {
        char line[64];
        // The command is copied into a writable array because a string literal must not be
        // modified.
        std::snprintf(line, sizeof line, "%s", c.command);
        Mark mark = Here();
        console_Execute(line);
        EXPECT_EQ(Since(mark), c.shown) << c.command;
    }
}

TEST_F(BasicStoreTest, FileNamesAndExactBytes)
{
    struct Case {
        const char* given;
        const char* file;
    } names[] = {{"prog.bas", "PROG.QVK"}, {"averylongname", "AVERYLON.QVK"}, {"a.b.c", "A.QVK"}, {"", ".QVK"}};
    for (const auto& n : names) {
        // Eight characters, the dot, three for the extension and the closing zero make 13, which
        // AVERYLON.QVK fills exactly.
        char out[13];
        basic_FileName(n.given, out);
        EXPECT_STREQ(out, n.file) << n.given;
    }

    Enter({"10 PRINT \"HI\"", "20 GOTO 10", "30 END"});
    Mark mark = Here();
    basic_Save("prog.bas", 0);
    std::string path = CardFile("PROG.QVK");
    Bytes expect = WriteProgramFile({"10 PRINT \"HI\"", "20 GOTO 10", "30 END"});
    EXPECT_EQ(ReadWholeFile(path), std::string(expect.begin(), expect.end()));
    // The texts are 13, 10 and 6 characters long; a line feed after each and one closing zero byte
    // bring 29 to 33.
    EXPECT_EQ(Since(mark), "wrote 33 bytes to " + path + "\nSaved 33 bytes to PROG.QVK on card 0\n");

    basic_Free();
    basic_Save("empty", 2);
    EXPECT_EQ(ReadWholeFile(CardFile("EMPTY.QVK", 2)), std::string(1, '\0'));
}

TEST_F(BasicStoreTest, LoadReplacesTheProgramAndSkipsLinesWithoutANumber)
{
    Enter({"99 OLD"});
    std::string file = "10 A=1\n\nno number\n0 ZERO\n20 B=2\n30 C=3";  // no final line feed
    file += '\0';
    file += "40 AFTER THE ZERO";
    card.write("memcard/0/PROG.QVK", file);
    basic_Load("prog", 0);
    EXPECT_EQ(Stored(), (Lines{"10 A=1", "20 B=2", "30 C=3", "40 AFTER THE ZERO"}));

    // A failed load keeps the program and leaves the card layer's message.
    for (const char* name : {"missing", "empty"}) {
        if (std::string(name) == "empty")
            card.write("memcard/0/EMPTY.QVK", "");
        Mark mark = Here();
        basic_Load(name, 0);
        EXPECT_NE(Since(mark), "") << name;
        EXPECT_EQ(Stored().size(), 4u) << name;
    }
}

TEST_F(BasicStoreTest, SaveAndLoadRoundTripThroughTheConsole)
{
    Lines program = {"010 REM LEADING ZEROS", "20 PRINT \"A\";1,2", "30 IF A<1 THEN GOTO 010 ELSE END",
                     "40 " + std::string(200, 'z')};
    Enter(program);
    char save[] = "save round.trip";
    console_Execute(save);
    std::string saved = ReadWholeFile(CardFile("ROUND.QVK"));
    char clear[] = "new";
    console_Execute(clear);
    EXPECT_TRUE(Stored().empty());
    char load[] = "load ROUND";
    console_Execute(load);
    EXPECT_EQ(Stored(), program);
    basic_Save("again", 0);
    EXPECT_EQ(ReadWholeFile(CardFile("AGAIN.QVK")), saved);
}

TEST_F(BasicStoreTest, RefusedNamesWriteNothingAndSaySo)
{
    Enter({"10 END"});
    for (const char* name : {"a/b", "x\\y", "c:z", "/etc"}) {
        Mark mark = Here();
        basic_Save(name, 0);
        std::string out = Since(mark);
        EXPECT_EQ(out.rfind("error writing 8 bytes to ", 0), 0u) << name << ": " << out;
        EXPECT_NE(out.find("Saved 8 bytes to"), std::string::npos) << name;
    }
    // A name cut at its first '.' cannot climb out either.
    basic_Save("../up", 0);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(card.path()))
        if (e.is_regular_file())
            files.push_back(e.path().string().substr(card.path().size()));
    // The four refused names left no file behind. The name ../up is cut to nothing, which becomes
    // .QVK inside the card's own folder.
    EXPECT_EQ(files, std::vector<std::string>{"memcard/0/.QVK"});
}

TEST_F(BasicStoreTest, ASaveReplacesTheOldFileWhole)
{
    Enter({"10 FIRST"});
    basic_Save("keep", 0);
    std::string first = ReadWholeFile(CardFile("KEEP.QVK"));
    // A write that cannot finish leaves the old file as it was.
    ASSERT_EQ(mkdir(CardFile("KEEP.QVK.tmp").c_str(), 0777), 0);
    basic_EnterLine("20 SECOND");
    Mark mark = Here();
    // The save writes to KEEP.QVK.tmp first, so a folder of that name makes it fail before the old
    // file is touched.
    basic_Save("keep", 0);
    EXPECT_EQ(Since(mark).rfind("error writing", 0), 0u);
    EXPECT_EQ(ReadWholeFile(CardFile("KEEP.QVK")), first);
    rmdir(CardFile("KEEP.QVK.tmp").c_str());
    basic_Save("keep", 0);
    // The text 20 SECOND is nine characters and its line feed makes ten; the closing zero is
    // already in the first size.
    EXPECT_EQ(ReadWholeFile(CardFile("KEEP.QVK")).size(), first.size() + 10);
    struct stat st {};
    EXPECT_NE(stat(CardFile("KEEP.QVK.tmp").c_str(), &st), 0);
}

} // namespace
} // namespace basictest
