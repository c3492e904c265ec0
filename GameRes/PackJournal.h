#pragma once
// The undo record of one change to the files of a pack folder. Before the change writes anything,
// the journal keeps the length of every file it touches and the bytes it will overwrite, and makes
// them durable; once every write of the change is durable the journal is removed, which is the
// change's commit point. A change cut short (a failed write, a full disk, a power cut) is undone
// from the journal, at once or at the next start, so every stored file reads as its old or its new
// bytes and never as a mixture.

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

inline constexpr const char* kJournalFile = "pack_journal.bin";

class PackJournal {
public:
    // folder: where the files live, with its trailing slash.
    explicit PackJournal(std::string folder);
    ~PackJournal();
    PackJournal(const PackJournal&) = delete;
    PackJournal& operator=(const PackJournal&) = delete;

    // The file (a name in the folder) is about to grow: its length now is kept.
    bool keepLength(const std::string& name);
    // The bytes [offset, offset + size) of the file are about to be overwritten: they are kept
    // (as far as the file reaches), with its length.
    bool keepBytes(const std::string& name, uint64_t offset, uint64_t size);
    // Writes the journal and makes it durable; the guarded writes may start when it succeeds.
    bool begin();
    // Makes the guarded writes durable, then removes the journal. False: the change does not
    // stand yet and must be rolled back.
    bool commit();
    // Puts back every kept byte and length and removes the journal. False when that failed: the
    // journal then stays for the next start.
    bool rollBack();

    // What one file looked like before the change.
    struct Region {
        uint64_t offset = 0;
        std::string bytes;
    };
    struct Entry {
        std::string name;
        bool existed = false;
        uint64_t length = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        std::vector<Region> regions;
    };

private:
    Entry* entryOf(const std::string& name);
    bool finish();

    std::string m_folder;
    std::vector<Entry> m_entries;
    bool m_failed = false;
    bool m_begun = false;
    bool m_done = false;
};

// At start, before the index is read: undoes a change that was cut short and removes what it left
// behind. False when such a change was found and could not be undone.
bool recoverPackFolder(const std::string& folder);

} // namespace assets
