// The item list's name hash and chains, and the mask matching of the extract loop.
#include <gtest/gtest.h>

#include "AbArcTyp.h"

namespace {

// Items are owned by whoever made them; the list only references them.
struct ItemPool {
  std::vector<std::unique_ptr<TAbArchiveItem>> Items;
  TAbArchiveItem* Make(const std::string& name) {
    Items.push_back(std::make_unique<TAbArchiveItem>());
    Items.back()->SetStoredName(name);
    return Items.back().get();
  }
};

TEST(ArchiveList, ElfHashModuloAPrime) {
  // h("A") = 0x41; h("AB") = 0x41 << 4 + 0x42 = 0x452. Lower case folds first.
  EXPECT_EQ(TAbArchiveList::BucketOf("a"), 0x41u % 1021);
  EXPECT_EQ(TAbArchiveList::BucketOf("AB"), 0x452u % 1021);
  // Long names exercise the high-nibble fold; equal names under ASCII folding
  // always share a bucket.
  const std::string longName = "some/rather/long/path/with/many/components/file-name.extension";
  std::string upper = longName;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(TAbArchiveList::BucketOf(longName), TAbArchiveList::BucketOf(upper));
  EXPECT_LT(TAbArchiveList::BucketOf(longName), 1021u);
}

TEST(ArchiveList, EqualityFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(TAbArchiveList::NamesEqual("Dir/File.TXT", "dir/file.txt"));
  EXPECT_FALSE(TAbArchiveList::NamesEqual("\xe9.txt", "\xc9.txt"));  // é / É stay distinct
  EXPECT_FALSE(TAbArchiveList::NamesEqual("a", "a "));
  EXPECT_FALSE(TAbArchiveList::NamesEqual("[", "{"));  // 0x5B and 0x7B are not letters
}

TEST(ArchiveList, LaterDuplicateIsFoundFirst) {
  ItemPool pool;
  TAbArchiveList list;
  EXPECT_EQ(list.Append(pool.Make("one.txt")), 0);
  EXPECT_EQ(list.Append(pool.Make("Two.txt")), 1);
  EXPECT_EQ(list.Append(pool.Make("TWO.TXT")), 2);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOfName("two.txt"), 2);
  EXPECT_EQ(list.IndexOfName("ONE.TXT"), 0);
  EXPECT_EQ(list.IndexOfName("three.txt"), -1);
  EXPECT_EQ(list.At(1)->StoredName(), "Two.txt");
  EXPECT_THROW(list.At(3), runtime::Exception);
  EXPECT_THROW(list.At(-1), runtime::Exception);
}

TEST(ArchiveList, DroppedItemsAreNotLive) {
  ItemPool pool;
  TAbArchiveList list;
  TAbArchiveItem* a = pool.Make("a.txt");
  list.Append(a);
  EXPECT_TRUE(list.HasLiveName("A.TXT"));
  a->PendingChange = pcDrop;
  EXPECT_FALSE(list.HasLiveName("a.txt"));
  EXPECT_EQ(list.IndexOfName("a.txt"), 0);
}

TEST(ArchiveList, RemoveAtUnlinksAndDestroys) {
  TAbArchiveList list;
  ItemPool pool;
  list.Append(new TAbArchiveItem());
  list.At(0)->SetStoredName("x");  // renamed after Append: still chained under ""
  list.RemoveAt(0);
  EXPECT_EQ(list.Count(), 0);
  list.Append(pool.Make(""));  // walks the chain the removed item was in
  EXPECT_EQ(list.IndexOfName(""), 0);
  list.Reset();

  TAbArchiveItem* first = new TAbArchiveItem();
  first->SetStoredName("same");
  list.Append(first);
  list.Append(pool.Make("other"));
  TAbArchiveItem* last = pool.Make("SAME");
  list.Append(last);
  list.RemoveAt(0);  // destroys first
  EXPECT_EQ(list.IndexOfName("same"), 1);
  EXPECT_EQ(list.At(0)->StoredName(), "other");
  list.Reset();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.IndexOfName("same"), -1);
}

TEST(ArchiveList, ManyNamesAllFound) {
  ItemPool pool;
  TAbArchiveList list;
  for (int i = 0; i < 3000; ++i) list.Append(pool.Make("folder/entry" + std::to_string(i) + ".dat"));
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(list.IndexOfName("FOLDER/ENTRY" + std::to_string(i) + ".DAT"), i);
}

struct MaskCase {
  const char* Name;
  const char* Masks;
  bool Matches;
};

class ArchiveNameMatches : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ArchiveNameMatches, Table) {
  TAbArchiveItem item;
  item.SetStoredName(GetParam().Name);
  EXPECT_EQ(NameMatchesList(item, GetParam().Masks), GetParam().Matches)
      << GetParam().Name << " against " << GetParam().Masks;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveNameMatches,
    ::testing::Values(MaskCase{"README", "*.*", true}, MaskCase{"a/b/c.txt", "*.*", true},
                      MaskCase{"a/b/", "*.*", false},  // a directory entry has no file name
                      MaskCase{"doc.TXT", "*.txt", true}, MaskCase{"x.doc", "*.txt; *.doc", true},
                      MaskCase{"x.txt", " *.doc ;*.txt ", true}, MaskCase{"x.bin", "*.txt; *.doc", false},
                      MaskCase{"x.txt", "", false}, MaskCase{"", "", false}, MaskCase{"x.txt", ";", false},
                      MaskCase{"dir/x.txt", "dir/*.txt", true}, MaskCase{"dir/x.txt", "dir\\*.txt", true},
                      MaskCase{"other/x.txt", "dir/*.txt", false}, MaskCase{"dir/x.txt", "C:\\dir\\x.txt", true},
                      MaskCase{"dir\\x.txt", "D*\\?.TXT", true}));

}  // namespace
