/*
 * Covers the behaviour tree nodes and the manager that keeps trees by id, edits them and moves
 * them to and from a binary file. Nodes own their children, and a node's id is derived from its
 * place, so each insertion, move or removal renumbers the siblings and what hangs below them.
 * Manager edits go through the same node operations and keep the same limits. The file tests write
 * bytes by hand to fix the depth-first layout, then cut, nest or mislabel them to see which trees
 * survive.
 */
#include "FrameWork/battle/CBevTreeDataMgr.h"

#include "FrameWork/battle/TestFileBytes.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using testdata::FileBytes;

// Ids of the children of a node, in order.
std::vector<int> childIds(const CBevTreeNode* node)
{
    std::vector<int> ids;
    for (int i = 0; i < node->child_num(); ++i)
        ids.push_back(node->get_child(i)->id());
    return ids;
}

// The parent takes over the new node, so the returned pointer is borrowed and must not be deleted
// by the test.
CBevTreeNode* addNamed(CBevTreeNode* parent, const std::string& name)
{
    auto* child = new CBevTreeNode();
    child->SetName(name);
    EXPECT_GT(parent->AddToMe(child), 0);
    return child;
}

// A node in the file layout with no children, its kinds and parameters numbered from base.
void writeLeaf(FileBytes& f, int32_t base, const std::string& name)
{
    f.i32(base).i32(base + 1);
    for (int32_t i = 0; i < 8; ++i)
        f.i32(base + 10 + i);
    f.str(name).i32(0);
}

TEST(CBevTreeNode, NewNodeAndRoot)
{
    CBevTreeNode node;
    EXPECT_EQ(node.id(), 0);
    // A fresh node has no kind yet, marked by -1; becoming a root sets the base kind to 1.
    EXPECT_EQ(node.basetype(), -1);
    EXPECT_EQ(node.exectype(), -1);
    EXPECT_EQ(node.getParaByOrder(7), 0);
    EXPECT_EQ(node.name(), "");
    EXPECT_EQ(node.parent(), nullptr);
    EXPECT_EQ(node.child_num(), 0);
    EXPECT_EQ(node.get_child(0), nullptr);
    node.InitAsRoot();
    EXPECT_EQ(node.basetype(), 1);
    std::unique_ptr<CBevTreeNode> root(CBevTreeNode::CreateRoot());
    EXPECT_EQ(root->id(), 0);
    EXPECT_EQ(root->basetype(), 1);
}

TEST(CBevTreeNode, IdsSpellThePathFromTheRoot)
{
    std::unique_ptr<CBevTreeNode> root(CBevTreeNode::CreateRoot());
    addNamed(root.get(), "a");
    CBevTreeNode* b = addNamed(root.get(), "b");
    addNamed(root.get(), "c");
    EXPECT_EQ(childIds(root.get()), (std::vector<int>{1, 2, 3}));
    CBevTreeNode* b1 = addNamed(b, "b1");
    // An id is the parent's id times ten plus the place counted from 1: b is 2, its first child
    // 21, and the first child of that 211.
    EXPECT_EQ(b1->id(), 21);
    EXPECT_EQ(addNamed(b1, "b11")->id(), 211);
    EXPECT_EQ(b1->parent(), b);
}

TEST(CBevTreeNode, AddToMeRefusesWhatItCannotOwn)
{
    std::unique_ptr<CBevTreeNode> root(CBevTreeNode::CreateRoot());
    // One decimal digit per level leaves room for nine children.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(root->AddToMe(new CBevTreeNode()), i);
    // A refused node stays with the caller. This one is on the stack, so a parent that kept it
    // would later delete memory it does not own.
    CBevTreeNode tenth;
    EXPECT_EQ(root->AddToMe(&tenth), 0);
    EXPECT_EQ(tenth.parent(), nullptr);
    EXPECT_EQ(root->AddToMe(nullptr), 0);

    std::unique_ptr<CBevTreeNode> other(CBevTreeNode::CreateRoot());
    CBevTreeNode* owned = root->get_child(0);
    EXPECT_EQ(other->AddToMe(owned), 0);           // already has a parent
    EXPECT_EQ(other->AddToMe(other.get()), 0);     // itself
    CBevTreeNode* child = addNamed(other.get(), "c");
    // Accepting an ancestor would close a loop in which the nodes own each other.
    EXPECT_EQ(child->AddToMe(other.get()), 0);     // its own ancestor
    EXPECT_EQ(root->child_num(), 9);
}

TEST(CBevTreeNode, MovesRenumberTheSiblingsAndTheirSubtrees)
{
    std::unique_ptr<CBevTreeNode> root(CBevTreeNode::CreateRoot());
    CBevTreeNode* a = addNamed(root.get(), "a");
    CBevTreeNode* b = addNamed(root.get(), "b");
    CBevTreeNode* c = addNamed(root.get(), "c");
    CBevTreeNode* c1 = addNamed(c, "c1");

    // Swaps c with b. The ids follow the places, so c goes from 3 to 2 and its child from 31 to
    // 21.
    c->Up();
    EXPECT_EQ(root->get_child(1), c);
    EXPECT_EQ(c->id(), 2);
    EXPECT_EQ(b->id(), 3);
    EXPECT_EQ(c1->id(), 21);

    a->Up();   // the first child stays
    EXPECT_EQ(root->get_child(0), a);
    b->Down(); // the last child stays
    EXPECT_EQ(root->get_child(2), b);
    a->Down();
    // The ids read 1, 2, 3 after any move, because they belong to the places; the pointers below
    // show who moved.
    EXPECT_EQ(childIds(root.get()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(root->get_child(0), c);
    EXPECT_EQ(c1->id(), 11);
    root->Up();    // a root has no siblings
    EXPECT_EQ(root->id(), 0);
}

TEST(CBevTreeNode, RemoveFromMeDeletesTheSubtreeAndClosesTheGap)
{
    std::unique_ptr<CBevTreeNode> root(CBevTreeNode::CreateRoot());
    CBevTreeNode* a = addNamed(root.get(), "a");
    addNamed(a, "a1");
    addNamed(root.get(), "b");
    CBevTreeNode* c = addNamed(root.get(), "c");
    CBevTreeNode* c1 = addNamed(c, "c1");
    // Deletes a together with a1, so neither may be used afterwards. Child c slides from place 3
    // to 2, and c1 from 31 to 21.
    root->RemoveFromMe(a);
    EXPECT_EQ(childIds(root.get()), (std::vector<int>{1, 2}));
    EXPECT_EQ(root->get_child(0)->name(), "b");
    EXPECT_EQ(c1->id(), 21);
    CBevTreeNode stranger;
    // A node that is not a child is ignored and not deleted, which matters here because it is on
    // the stack.
    root->RemoveFromMe(&stranger);
    EXPECT_EQ(root->child_num(), 2);
}

TEST(CBevTreeNode, AChildBringingASubtreeGetsItRenumbered)
{
    std::unique_ptr<CBevTreeNode> root(CBevTreeNode::CreateRoot());
    addNamed(root.get(), "a");
    auto* loose = new CBevTreeNode();
    CBevTreeNode* leaf = addNamed(loose, "leaf");
    // The loose parent has id 0, so its leaf is 0 * 10 + 1 = 1 until the whole branch is hung in
    // second place under the root.
    EXPECT_EQ(leaf->id(), 1);
    root->AddToMe(loose);
    EXPECT_EQ(leaf->id(), 21);
}

TEST(CBevTreeDataMgr, TreesByIdAndByOrder)
{
    CBevTreeDataMgr mgr;
    CBevTreeNode* t5 = mgr.CreateBevTree(5);
    CBevTreeNode* t2 = mgr.CreateBevTree(2);
    // Creating an id that exists returns the present tree and does not replace it.
    EXPECT_EQ(mgr.CreateBevTree(5), t5);
    EXPECT_EQ(t5->basetype(), 1);
    EXPECT_EQ(mgr.GetBevTreeNum(), 2);
    EXPECT_TRUE(mgr.isBevTreeExsit(2));
    EXPECT_EQ(mgr.GetBevTree(9), nullptr);
    int id = 0;
    // The order is by ascending id, not by creation: 2 comes before 5.
    EXPECT_EQ(mgr.GetBevTreeByOrder(0, id), t2);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(mgr.GetBevTreeByOrder(1, id), t5);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(mgr.GetBevTreeByOrder(2, id), nullptr);
    // Past the end the id is overwritten with -1, so the earlier 5 does not linger.
    EXPECT_EQ(id, -1);
    mgr.DeleteBevTree(2);
    // Deleting an id that is not there has no effect.
    mgr.DeleteBevTree(3);
    EXPECT_EQ(mgr.GetBevTreeNum(), 1);
}

TEST(CBevTreeDataMgr, AddChangeFindAndRemoveNodes)
{
    CBevTreeDataMgr mgr;
    CBevTreeNode* root = mgr.CreateBevTree(1);
    const CBevTreeNode::Params params{1, 2, 3, 4, 5, 6, 7, 8};
    CBevTreeNode* a = mgr.AddChild(root, 3, 4, &params);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->basetype(), 3);
    EXPECT_EQ(a->exectype(), 4);
    EXPECT_EQ(a->getParaByOrder(7), 8);
    EXPECT_EQ(mgr.AddChild(nullptr, 1, 1, &params), nullptr);
    CBevTreeNode* a1 = mgr.AddChild(a, 5, 6, nullptr);
    EXPECT_EQ(a1->getParaByOrder(0), 0);
    EXPECT_EQ(mgr.GetNodeFormTree(root, 11), a1);
    // The root's id is 0, so searching for 0 gives the root itself.
    EXPECT_EQ(mgr.GetNodeFormTree(root, 0), root);
    EXPECT_EQ(mgr.GetNodeFormTree(root, 12), nullptr);
    EXPECT_EQ(mgr.GetNodeFormTree(nullptr, 0), nullptr);

    // A null parameter pointer means zeros; the values set when the node was added are not kept.
    mgr.ChangeNode(a, 7, 8, nullptr);
    EXPECT_EQ(a->basetype(), 7);
    EXPECT_EQ(a->getParaByOrder(7), 0);
    mgr.ChangeNode(a, 7, 8, &params);
    EXPECT_EQ(a->getParaByOrder(3), 4);

    // Together with a these eight fill all nine places, so the next call has to fail.
    for (int i = 0; i < 8; ++i)
        mgr.AddChild(root, 0, 0, nullptr);
    EXPECT_EQ(mgr.AddChild(root, 0, 0, nullptr), nullptr);   // a tenth child

    mgr.RemoveChildFromParent(root);   // a root stays
    mgr.RemoveChildFromParent(nullptr);
    mgr.RemoveChildFromParent(a);
    // Nine children less a; the calls with the root and with null removed nothing.
    EXPECT_EQ(root->child_num(), 8);
    EXPECT_EQ(mgr.GetBevTree(1), root);
}

TEST(CBevTreeDataMgr, SavedTreesLoadWithTheSameNodes)
{
    CBevTreeDataMgr mgr;
    // Negative and very large values show that parameters are stored as full signed 32-bit
    // numbers.
    const CBevTreeNode::Params params{-1, 2, 30000, 4, 5, 6, 7, 2'000'000'000};
    CBevTreeNode* root = mgr.CreateBevTree(20);
    mgr.ChangeNode(root, 1, 2, &params);
    root->SetName("root");
    CBevTreeNode* a = mgr.AddChild(root, 3, 4, nullptr);
    // These bytes are not valid UTF-8, so the name has to pass through the file unconverted.
    a->SetName("\xB9\xA5\xBB\xF7");   // GBK text
    mgr.AddChild(root, 5, 6, &params);
    mgr.AddChild(a, 7, 8, &params);
    mgr.CreateBevTree(3);

    const CDataWriteBuff saved = mgr.SaveToBytes();
    CBevTreeDataMgr loaded;
    ASSERT_EQ(loaded.LoadFromBytes(saved.GetData(), saved.GetLength()), DataFileResult::Complete);
    ASSERT_EQ(loaded.GetBevTreeNum(), 2);
    int id = 0;
    // Tree 3 was created last and comes first here; having no children, it also checks that an
    // empty list is stored properly.
    EXPECT_EQ(loaded.GetBevTreeByOrder(0, id)->child_num(), 0);
    EXPECT_EQ(id, 3);
    const CBevTreeNode* r = loaded.GetBevTree(20);
    EXPECT_EQ(r->name(), "root");
    EXPECT_EQ(r->params(), params);
    EXPECT_EQ(childIds(r), (std::vector<int>{1, 2}));
    EXPECT_EQ(r->get_child(0)->name(), "\xB9\xA5\xBB\xF7");
    EXPECT_EQ(r->get_child(0)->basetype(), 3);
    EXPECT_EQ(r->get_child(1)->exectype(), 6);
    EXPECT_EQ(r->get_child(0)->get_child(0)->id(), 11);
    EXPECT_EQ(r->get_child(0)->get_child(0)->params(), params);
    // Saving what was loaded gives the same bytes, which also covers fields not compared one by
    // one above.
    EXPECT_EQ(testdata::bytesOf(loaded.SaveToBytes()), testdata::bytesOf(saved));
}

TEST(CBevTreeDataMgr, ReadsTheDepthFirstLayout)
{
    FileBytes f;
    f.header("BevTreeInfo", 1, 1);
    f.i32(8);
    // A node is stored as two kinds, eight parameters, the name and the child count, with the
    // children following directly.
    f.i32(1).i32(0).ints({0, 0, 0, 0, 0, 0, 0, 0}).str("r").i32(10);   // ten children: the tenth is dropped
    for (int32_t i = 0; i < 10; ++i)
        writeLeaf(f, 100 * (i + 1), "n" + std::to_string(i));
    CBevTreeDataMgr mgr;
    // The tenth child has no place in the tree, but its bytes must still be read for the file to
    // count as complete.
    ASSERT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const CBevTreeNode* root = mgr.GetBevTree(8);
    ASSERT_EQ(root->child_num(), 9);
    const CBevTreeNode* ninth = root->get_child(8);
    EXPECT_EQ(ninth->id(), 9);
    // The ninth leaf was written with base 100 * 9 = 900, so its parameters run from 910 to 917.
    EXPECT_EQ(ninth->basetype(), 900);
    EXPECT_EQ(ninth->exectype(), 901);
    EXPECT_EQ(ninth->getParaByOrder(0), 910);
    EXPECT_EQ(ninth->getParaByOrder(7), 917);
    EXPECT_EQ(ninth->name(), "n8");
}

TEST(CBevTreeDataMgr, BadFilesLoadNothingOrWhatIsThere)
{
    CBevTreeDataMgr mgr;
    const FileBytes skillFile = FileBytes().header("SkillInfo", 14, 0);
    // A foreign tag rejects the file before any tree is made.
    EXPECT_EQ(mgr.LoadFromBytes(skillFile.data(), skillFile.size()), DataFileResult::Rejected);
    EXPECT_EQ(mgr.GetBevTreeNum(), 0);

    // A child count far beyond the data; the cut leaves three bytes, too few for any field.
    FileBytes cut;
    cut.header("BevTreeInfo", 1, 1).i32(4);
    cut.i32(1).i32(0).ints({0, 0, 0, 0, 0, 0, 0, 0}).str("r").i32(2'000'000'000).u8(1).u8(2).u8(3);
    EXPECT_EQ(mgr.LoadFromBytes(cut.data(), cut.size()), DataFileResult::Truncated);
    ASSERT_TRUE(mgr.isBevTreeExsit(4));
    // The tree read so far is kept. The unreadable first child may or may not be in it, but the
    // claimed count must not create more.
    EXPECT_LE(mgr.GetBevTree(4)->child_num(), 1);
}

TEST(CBevTreeDataMgr, NestingBeyondTheLimitDamagesTheFile)
{
    FileBytes f;
    f.header("BevTreeInfo", 1, 2).i32(1);
    writeLeaf(f, 1, "plain");
    f.i32(2);
    // Writes kMaxNesting + 2 nodes, each claiming one child, so the nesting limit is passed while
    // there is still data to read.
    for (int depth = 0; depth <= BinaryRecordReader::kMaxNesting + 1; ++depth)
        f.i32(0).i32(0).ints({0, 0, 0, 0, 0, 0, 0, 0}).str("").i32(1);
    engine::LogCapture log;
    CBevTreeDataMgr mgr;
    EXPECT_EQ(mgr.LoadFromBytes(f.data(), f.size()), DataFileResult::Damaged);
    EXPECT_TRUE(mgr.isBevTreeExsit(1));
    // The tree that nests too deep is dropped whole, while the tree read before it stays.
    EXPECT_FALSE(mgr.isBevTreeExsit(2));
    EXPECT_TRUE(log.contains("tree 2: lists nest deeper than"));
}

TEST(CBevTreeDataMgr, ReloadKeepsEarlierTreesAliveUntilReleaseAll)
{
    CBevTreeDataMgr mgr;
    CBevTreeNode* old = mgr.CreateBevTree(1);
    mgr.AddChild(old, 2, 2, nullptr);
    const CDataWriteBuff saved = mgr.SaveToBytes();
    ASSERT_EQ(mgr.LoadFromBytes(saved.GetData(), saved.GetLength()), DataFileResult::Complete);
    // The old tree is still allocated, so the new one cannot share its address and the comparison
    // is reliable.
    EXPECT_NE(mgr.GetBevTree(1), old);
    EXPECT_EQ(old->child_num(), 1);   // still a valid node for whoever held it
    // After this the old pointer is no longer valid, so it must be the last step.
    mgr.ReleaseAll();
    EXPECT_EQ(mgr.GetBevTreeNum(), 0);
}

TEST(CBevTreeDataMgr, LoadsAndSavesTheGamesFile)
{
    testsupport::TempDir dir;
    FileBytes f;
    f.header("BevTreeInfo", 1, 1).i32(6);
    writeLeaf(f, 1, "only");
    dir.write("assets/data/bev_tree.bin", f.text());
    // The manager loads by a relative path, which is looked up in this temporary directory.
    engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    CBevTreeDataMgr* mgr = CBevTreeDataMgr::instance();
    ASSERT_TRUE(mgr->LoadBevTreeData());
    EXPECT_EQ(mgr->GetBevTree(6)->name(), "only");

    // Saving goes to the working directory.
    testsupport::TempDir work;
    // The folder is made first, so the test does not depend on saving to create it.
    std::filesystem::create_directories(work.file("assets/data"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    const bool saved = mgr->SaveBevTreeData();
    // The working directory belongs to the whole process. It is put back before the assertion,
    // because a failed ASSERT leaves the test at once and later tests would run in the wrong
    // place.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(testsupport::readWholeFile(work.file("assets/data/bev_tree.bin")), f.text());

    engine::FileUtils::getInstance().setSearchPaths({work.str() + "nothing/"});
    EXPECT_FALSE(mgr->LoadBevTreeData());
    // A failed load also clears the table, so tree 6 from the earlier load is gone.
    EXPECT_EQ(mgr->GetBevTreeNum(), 0);
}

} // namespace
