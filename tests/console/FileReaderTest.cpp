// Files as bytes: the disk reader against real files, and the in-memory one
// that tests and fuzz targets hand to the console.
#include "console/FileReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace talvor {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a file written by one test is never
// seen by another.
class DiskFileReaderTest : public ::testing::Test {
 protected:
  DiskFileReaderTest() {
    char pattern[] = "/tmp/talvor-reader-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable array; `dir` keeps a
    // copy after the array is gone.
    dir = mkdtemp(pattern);
  }
  ~DiskFileReaderTest() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the caller gets the path to read.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir;
  DiskFileReader reader;
};

TEST_F(DiskFileReaderTest, GivesEveryByteAsItStands) {
  // Nothing is translated: line ends, the DOS end mark and NUL stay for the parsers.
  std::string bytes("A\r\nB\rC\n\0D\x1a\xff tail", 16);
  // The explicit length 16 keeps what follows the NUL; built from the bare literal, the string
  // would stop after 7 bytes.
  const FileBytes got = reader.Read(Write("MIXED.ID", bytes));
  ASSERT_TRUE(got.Ok()) << std::strerror(got.error);
  EXPECT_EQ(got.bytes, bytes);

  // An empty file is a success with no bytes, told from a failure by Ok() and not by the size.
  const FileBytes empty = reader.Read(Write("EMPTY", ""));
  EXPECT_TRUE(empty.Ok());
  EXPECT_EQ(empty.bytes, "");
}

TEST_F(DiskFileReaderTest, TellsTheSameFileByAnyName) {
  const std::string a = Write("A.RUN", "IDENT");
  const std::string b = Write("B.RUN", "IDENT");
  fs::create_symlink(a, dir + "/LINK.RUN");
  EXPECT_TRUE(reader.Read(a).SameFile(reader.Read(dir + "/LINK.RUN")));
  EXPECT_TRUE(reader.Read(a).SameFile(reader.Read(dir + "/./A.RUN")));
  EXPECT_FALSE(reader.Read(a).SameFile(reader.Read(b))) << "same bytes, another file";
  // A failed read has no file to compare, so it never equals a good one.
  EXPECT_FALSE(reader.Read(a).SameFile(reader.Read(dir + "/MISSING")));
}

TEST_F(DiskFileReaderTest, ReadsAFileLargerThanOneReadWhole) {
  std::string bytes;
  // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so a chunk lost, doubled or
  // swapped shows. Byte 0 is 0, byte 256 is 1793 mod 256 = 1.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 + i / 251);
  const FileBytes got = reader.Read(Write("BIG.MEM", bytes));
  ASSERT_TRUE(got.Ok());
  EXPECT_EQ(got.bytes.size(), bytes.size());
  EXPECT_EQ(got.bytes, bytes);
}

TEST_F(DiskFileReaderTest, FailuresGiveTheirErrno) {
  Write("PLAIN", "x");
  fs::create_directory(dir + "/SUB");
  // A FIFO with no writer would block a plain open for ever.
  ASSERT_EQ(::mkfifo((dir + "/FIFO").c_str(), 0600), 0);
  // PLAIN is a regular file used as a directory, and 300 characters exceed the 255 that Linux file
  // systems commonly allow for one name.
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {dir + "/MISSING", ENOENT},
      {dir + "/SUB", EISDIR},
      {dir + "/FIFO", EINVAL},  // neither hangs nor reads
      {dir + "/PLAIN/X", ENOTDIR},
      {dir + "/" + std::string(300, 'N'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    const FileBytes got = reader.Read(c.name);
    EXPECT_FALSE(got.Ok()) << c.name;
    EXPECT_EQ(got.error, c.error) << c.name << ": " << std::strerror(got.error);
    EXPECT_EQ(got.bytes, "") << c.name;
  }
}

TEST(MemoryFileReaderTest, HoldsFilesByExactNameAndRecordsTheReads) {
  MemoryFileReader files;
  files.Put("/data/TALVOR.ID", std::string("ID004\0\x1a", 7));
  files.Fail("/data/LOCKED.MEM", EACCES);

  const FileBytes id = files.Read("/data/TALVOR.ID");
  EXPECT_TRUE(id.Ok());
  EXPECT_EQ(id.bytes, std::string("ID004\0\x1a", 7));
  EXPECT_EQ(files.Read("/data/LOCKED.MEM").error, EACCES);
  EXPECT_EQ(files.Read("/data/talvor.id").error, ENOENT) << "finding by case is the lookup's job";
  // A bare name is not completed with a directory either.
  EXPECT_EQ(files.Read("TALVOR.ID").error, ENOENT);

  files.Put("/data/TALVOR.ID", "replaced");
  EXPECT_EQ(files.Read("/data/TALVOR.ID").bytes, "replaced");
  // Failed reads are recorded too, in call order and with repeats, under the name asked for.
  EXPECT_EQ(files.reads, (std::vector<std::string>{"/data/TALVOR.ID", "/data/LOCKED.MEM", "/data/talvor.id",
                                                   "TALVOR.ID", "/data/TALVOR.ID"}));
}

}  // namespace
}  // namespace talvor
