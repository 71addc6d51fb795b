/*
 * Reads Firefox's bookmarks from its database or from a JSON backup, plain or LZ4-compressed, into
 * one flat list in which each folder comes before its contents and depth tells the nesting.
 * ReadFirefoxPlaces opens a private copy of the database, or else the file itself as immutable,
 * and PlacesReader loads the rows before it builds the list. ReadFirefoxBackup unpacks the text if
 * need be, and BackupWalker adds items as it walks the JSON. Both ways find the roots through
 * FindRoot and use the tags folder for counts instead of listing it. Problems are recorded beside
 * whatever was read.
 */
#include "bookmarks/FirefoxBookmarks.h"

#include "bookmarks/JsonFile.h"
#include "bookmarks/Utf8Text.h"

#include <QJsonArray>
#include <QJsonObject>

#include <lz4.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace quillory {

namespace {

using namespace Qt::Literals::StringLiterals;

namespace fs = std::filesystem;

// What Firefox's roots are, known by their GUIDs in the database and by their "root" names in
// a backup.
enum class Root { None, Places, Menu, Toolbar, Unfiled, Mobile, Tags };

// One root under the names of both sources. An empty title means that the folder's own title is
// not replaced.
struct RootName {
    std::string_view guid, backupName, title;
    Root root;
};
// Firefox's GUIDs are 12 characters long, hence the underscores: "menu" is followed by eight.
constexpr RootName RootNames[] = {
    {"root________", "placesRoot", "", Root::Places},
    {"menu________", "bookmarksMenuFolder", "Bookmarks Menu", Root::Menu},
    {"toolbar_____", "toolbarFolder", "Bookmarks Toolbar", Root::Toolbar},
    {"unfiled_____", "unfiledBookmarksFolder", "Other Bookmarks", Root::Unfiled},
    {"mobile______", "mobileFolder", "Mobile Bookmarks", Root::Mobile},
    {"tags________", "tagsFolder", "", Root::Tags},
};

// An empty argument matches nothing, so the database code can pass a GUID alone and a backup node
// whatever it has. Gives null for an ordinary folder; otherwise the pointer leads into the
// constant table and stays valid.
const RootName* FindRoot(std::string_view guid, std::string_view backupName) {
    for (const RootName& name : RootNames)
        if ((!guid.empty() && guid == name.guid) ||
            (!backupName.empty() && backupName == name.backupName))
            return &name;
    return nullptr;
}

// Old databases and the backups both keep a description under this annotation name.
constexpr std::string_view DescriptionAnno = "bookmarkProperties/description";

// ---- places.sqlite ----

// One row of moz_bookmarks with what it points to in moz_places.
struct PlacesRow {
    // SQLite reads NULL as 0 here, so an entry that points to no place has fk 0.
    sqlite3_int64 id = 0, parent = 0, fk = 0;
    int type = 0; // 1 bookmark, 2 folder, 3 separator
    std::string title, guid, url, description;
    bool dated = false, icon = false;
};

class Database {
public:
    ~Database() {
        if (db_)
            sqlite3_close_v2(db_);
    }

    // Opens a database read-only; false with the reason in `error`.
    bool Open(const std::string& name, int flags, std::string& error) {
        const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite may give a handle even when opening fails, and that handle has the more exact
            // message. Without one, only the general text for the code is left.
            error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            return false;
        }
        // The file may come from anywhere: its schema's views and triggers run no functions
        // with side effects, and nothing may change it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        return true;
    }

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Owns one prepared statement. rc_ is the result of the latest prepare or step, so Code() and
// Done() must be asked before the next Step(). When preparing fails the statement is null, and
// SQLite answers a step on it with an error rather than a row: a loop over Step() then does not
// run at all.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return rc_ == SQLITE_OK; }
    int Code() const { return rc_; }
    // Parameters count from 1, while columns count from 0. The length is passed because a
    // string_view need not end in a zero byte, and SQLITE_TRANSIENT makes SQLite keep its own
    // copy, so text need not outlive the call.
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    // Steps to the next row; false at the end or on a failure (Code() then tells which).
    bool Step() {
        rc_ = sqlite3_step(stmt_);
        return rc_ == SQLITE_ROW;
    }
    bool Done() const { return rc_ == SQLITE_DONE; }
    sqlite3_int64 Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool Null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        // The text is asked for before its length: this call may convert the value to UTF-8, and
        // sqlite3_column_bytes then gives the converted length. The pointer holds only until the
        // next step, so the caller gets a string of its own. NULL gives an empty one.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!text)
            return {};
        return ValidUtf8(
            std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// What a failure of SQLite means to the user, its own text after it.
std::string DatabaseProblem(int code, sqlite3* db) {
    std::string problem;
    // An extended result code keeps its primary code in the low byte: SQLITE_CANTOPEN_ISDIR is
    // 526, or 0x20E, and the mask leaves 14, SQLITE_CANTOPEN.
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
        problem = "The file is not a Firefox bookmarks database: it is no SQLite database";
        break;
    case SQLITE_CORRUPT:
        problem = "The bookmarks database is damaged: the bookmarks read before the damage are "
                  "kept";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        problem = "The bookmarks database is locked by the browser: close Firefox and try again";
        break;
    case SQLITE_CANTOPEN:
        problem = "The bookmarks database cannot be opened";
        break;
    default:
        problem = "The bookmarks database cannot be read";
        break;
    }
    // sqlite3_errmsg tells of the connection's latest call, so the problem has to be put together
    // before db is used again.
    if (db)
        problem += std::string(" (") + sqlite3_errmsg(db) + ")";
    return problem;
}

// Works in steps on rows_: ReadRows fills it in the order that Assemble relies on,
// ReadOldDescriptions fills gaps in it, and Assemble moves the texts out of it, so a reader is
// good for one Run.
class PlacesReader {
public:
    PlacesReader(sqlite3* db, ImportedBookmarks& read) : db_(db), read_(read) {}

    void Run() {
        if (!HasTable("moz_bookmarks") || !HasTable("moz_places")) {
            // HasTable may have failed rather than found nothing. Its reason is then recorded
            // already, and calling the tables missing would be wrong.
            if (!read_.incomplete)
                Fail(SQLITE_OK, "The file is not a Firefox bookmarks database: it has no "
                                "bookmarks tables");
            return;
        }
        // False only when the query could not be prepared. After a failure between rows it is
        // true, so that the rows already read are still made into items.
        if (!ReadRows())
            return;
        ReadOldDescriptions();
        Assemble();
    }

private:
    void Fail(int code, std::string problem = {}) {
        if (read_.incomplete)
            return; // the first failure is the one to tell
        read_.incomplete = true;
        read_.problem = problem.empty() ? DatabaseProblem(code, db_) : std::move(problem);
    }

    bool HasTable(std::string_view name) {
        Statement query(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        if (!query.Prepared())
            return Fail(query.Code()), false;
        query.Bind(1, name);
        if (query.Step())
            return true;
        // No row can mean two things: SQLITE_DONE says that the table is not there, any other code
        // is a failure to record.
        if (!query.Done())
            Fail(query.Code());
        return false;
    }

    bool HasColumn(std::string_view table, std::string_view column) {
        Statement query(db_, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
        query.Bind(1, table);
        query.Bind(2, column);
        return query.Prepared() && query.Step();
    }

    bool ReadRows() {
        // Newer versions keep a bookmark's description in moz_places, older ones as an
        // annotation (ReadOldDescriptions); the column names are fixed texts, never data.
        const bool description = HasColumn("moz_places", "description");
        const bool favicon = HasColumn("moz_places", "favicon_id");
        const bool guid = HasColumn("moz_bookmarks", "guid");
        // NULL stands in for a missing column, so the column numbers below hold for each schema.
        // The LEFT JOIN keeps folders and separators, which have no place and would be lost in an
        // inner join. Sorting by parent puts a folder's children side by side, as Assemble needs
        // them; position orders them, and the id settles equal positions.
        const std::string sql = std::string("SELECT b.id, b.type, b.parent, b.fk, b.title, ") +
                                (guid ? "b.guid" : "NULL") + ", b.dateAdded, p.url, " +
                                (description ? "p.description" : "NULL") + ", " +
                                (favicon ? "p.favicon_id" : "NULL") +
                                " FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk"
                                " ORDER BY b.parent, b.position, b.id";
        Statement query(db_, sql.c_str());
        if (!query.Prepared()) {
            Fail(query.Code());
            return false;
        }
        while (query.Step()) {
            PlacesRow row;
            row.id = query.Int(0);
            row.type = static_cast<int>(query.Int(1));
            row.parent = query.Int(2);
            row.fk = query.Int(3);
            row.title = query.Text(4);
            row.guid = query.Text(5);
            // Only whether there is a date is kept; NULL and 0 both count as none.
            row.dated = query.Int(6) > 0;
            row.url = query.Text(7);
            row.description = query.Text(8);
            row.icon = !query.Null(9);
            rows_.push_back(std::move(row));
        }
        // A failure ends the loop just as the last row does, so the two are told apart here. The
        // rows before it stay.
        if (!query.Done())
            Fail(query.Code());
        // Has to come after the loop, since it writes the GUIDs into the rows already loaded.
        if (!guid)
            ReadOldRoots();
        return true;
    }

    // Versions before the GUIDs name their roots in moz_bookmarks_roots.
    void ReadOldRoots() {
        // Without this table the GUIDs stay empty, and Assemble looks for the root among the
        // folders whose parent is 0.
        if (!HasTable("moz_bookmarks_roots"))
            return;
        Statement query(db_, "SELECT root_name, folder_id FROM moz_bookmarks_roots");
        std::unordered_map<sqlite3_int64, std::string> guids;
        while (query.Step()) {
            // The old names are turned into the GUIDs of RootNames, so that Assemble needs only
            // one way to know a root.
            static const std::pair<std::string_view, std::string_view> names[] = {
                {"places", "root________"},  {"menu", "menu________"},
                {"toolbar", "toolbar_____"}, {"unfiled", "unfiled_____"},
                {"mobile", "mobile______"},  {"tags", "tags________"}};
            const std::string name = query.Text(0);
            for (const auto& [rootName, rootGuid] : names)
                if (name == rootName)
                    guids[query.Int(1)] = rootGuid;
        }
        for (PlacesRow& row : rows_)
            if (const auto found = guids.find(row.id); found != guids.end())
                row.guid = found->second;
    }

    void ReadOldDescriptions() {
        // Missing annotation tables are no problem: there are then no old descriptions to add.
        if (!HasTable("moz_items_annos") || !HasTable("moz_anno_attributes"))
            return;
        Statement query(db_, "SELECT a.item_id, a.content FROM moz_items_annos a"
                             " JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id"
                             " WHERE n.name = ?");
        query.Bind(1, DescriptionAnno);
        std::unordered_map<sqlite3_int64, std::string> descriptions;
        while (query.Step())
            descriptions[query.Int(0)] = query.Text(1);
        if (descriptions.empty())
            return;
        // A description from moz_places goes first; the annotation only fills an empty one.
        for (PlacesRow& row : rows_)
            if (row.description.empty())
                if (const auto found = descriptions.find(row.id); found != descriptions.end())
                    row.description = found->second;
    }

    // The rows, sorted by parent, made into the pre-order with a stack of the runs of children
    // being read; each row is taken once at most, so that a database whose parents go round
    // cannot make it go on.
    void Assemble() {
        // Leads from a folder's id to the range of its children in rows_, the end not included.
        // Rows with the parents 0, 1, 1, 5 give 0 -> [0, 1), 1 -> [1, 3) and 5 -> [3, 4). Were the
        // rows not sorted by parent, emplace would keep only the first run of each.
        std::unordered_map<sqlite3_int64, std::pair<std::size_t, std::size_t>> children;
        std::unordered_map<sqlite3_int64, std::size_t> rowOf;
        for (std::size_t begin = 0; begin < rows_.size();) {
            std::size_t end = begin;
            while (end < rows_.size() && rows_[end].parent == rows_[begin].parent)
                ++end;
            children.emplace(rows_[begin].parent, std::make_pair(begin, end));
            begin = end;
        }
        std::optional<sqlite3_int64> root, tags;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rowOf.emplace(rows_[i].id, i);
            const RootName* name = FindRoot(rows_[i].guid, {});
            if (name && name->root == Root::Places)
                root = rows_[i].id;
            else if (name && name->root == Root::Tags)
                tags = rows_[i].id;
        }
        if (!root && children.contains(0))
            for (std::size_t i = children[0].first; i < children[0].second; ++i)
                if (rows_[i].type == 2)
                    root = rows_[i].id;
        if (!root) {
            Fail(SQLITE_OK, "The bookmarks database has no root folder");
            return;
        }

        // Each tag is a folder in the tags folder holding an entry for each bookmark tagged.
        std::unordered_map<sqlite3_int64, int> tagsOfPlace;
        // Counted before the walk, so that it does not matter where the tags folder stands among
        // the roots. The count belongs to the place, not to the bookmark: place 7 entered under
        // two tags gets 2, and so does each bookmark whose fk is 7.
        if (tags && children.contains(*tags)) {
            const auto [begin, end] = children[*tags];
            for (std::size_t tag = begin; tag < end; ++tag)
                if (const auto entries = children.find(rows_[tag].id); entries != children.end())
                    for (std::size_t i = entries->second.first; i < entries->second.second; ++i)
                        if (rows_[i].type == 1)
                            ++tagsOfPlace[rows_[i].fk];
        }

        // The children of one folder still to be visited, rows next up to but not including end,
        // and the depth their items get.
        struct Run {
            std::size_t next, end;
            int depth;
        };
        std::vector<bool> taken(rows_.size(), false);
        std::vector<Run> stack;
        // The root gives no item of its own; its children are the top level, at depth 0.
        if (const auto top = children.find(*root); top != children.end())
            stack.push_back({top->second.first, top->second.second, 0});
        // The root counts as taken, so a row order in which it turns up as its own descendant does
        // not list it.
        if (const auto found = rowOf.find(*root); found != rowOf.end())
            taken[found->second] = true;
        while (!stack.empty()) {
            Run& run = stack.back();
            if (run.next == run.end) {
                stack.pop_back();
                continue;
            }
            // The position moves on and the depth is copied before anything is pushed: push_back
            // may move the stack's elements, and run would then refer to freed memory.
            const std::size_t index = run.next++;
            const int depth = run.depth;
            if (taken[index])
                continue;
            taken[index] = true;
            PlacesRow& row = rows_[index];
            // Only the top level is checked for roots; a folder further down keeps its own title
            // whatever its GUID.
            const RootName* rootName = depth == 0 ? FindRoot(row.guid, {}) : nullptr;
            // Its children are not pushed, so the entries under the tags do not show up as
            // bookmarks a second time.
            if (rootName && rootName->root == Root::Tags)
                continue;
            ImportedItem item;
            item.depth = depth;
            item.dated = row.dated;
            if (row.type == 1) {
                item.kind = ImportedItem::Kind::Bookmark;
                // The texts can be moved out because taken lets no row through twice. The id, type
                // and fk used further down are left as they were.
                item.title = std::move(row.title);
                item.address = std::move(row.url);
                item.description = std::move(row.description);
                item.icon = row.icon;
                if (const auto found = tagsOfPlace.find(row.fk); found != tagsOfPlace.end())
                    item.tags = found->second;
            } else if (row.type == 2) {
                item.kind = ImportedItem::Kind::Folder;
                // A known root takes its title from RootNames, whatever title the database has for
                // it.
                item.title = rootName && !rootName->title.empty() ? std::string(rootName->title)
                                                                  : std::move(row.title);
                item.toolbar = rootName && rootName->root == Root::Toolbar;
                item.description = std::move(row.description);
            } else if (row.type == 3) {
                item.kind = ImportedItem::Kind::Separator;
            } else {
                continue; // a kind of entry this reader does not know, with what it holds
            }
            read_.items.push_back(std::move(item));
            // The new run goes on top of the stack and is finished before the folder's next
            // sibling, which puts a folder's contents right after it. An empty folder has no entry
            // in children and pushes nothing.
            if (row.type == 2)
                if (const auto inside = children.find(row.id); inside != children.end())
                    stack.push_back({inside->second.first, inside->second.second, depth + 1});
        }
    }

    sqlite3* db_;
    ImportedBookmarks& read_;
    std::vector<PlacesRow> rows_;
};

// A folder of the program's own under the system's temporary folder, removed with what it
// holds when done.
class PrivateFolder {
public:
    PrivateFolder() {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "quillory-places-XXXXXX").string();
        // On an error the path from temp_directory_path is empty, and the pattern would name a
        // folder in the root directory.
        if (error)
            pattern = "/tmp/quillory-places-XXXXXX";
        // mkdtemp writes the real name over the six X's, so it needs a string it may change. When
        // it fails path_ stays empty, which ReadFirefoxPlaces takes as a sign to do without a
        // copy.
        if (mkdtemp(pattern.data()))
            path_ = pattern; // made with mode 0700: nobody else reads the copy
    }
    ~PrivateFolder() {
        if (!path_.empty()) {
            std::error_code error;
            // The form with an error_code reports a failure without throwing a filesystem error,
            // which would end the program if it left the destructor.
            fs::remove_all(path_, error);
        }
    }
    // Two objects with one path would both remove it, the first while the other still used it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Copies a regular file's bytes (opened without waiting, so that a FIFO in its place never
// holds the program up). Gives 1 when copied, 0 when there is no such file, -1 on a failure.
int CopyFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only a missing file gives 0. A missing log can thus be accepted while an unreadable one
    // cannot.
    if (in < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat info {};
    // Checked on the open descriptor rather than the path, so the file tested is the one that is
    // read.
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return -1;
    }
    // O_EXCL refuses a target that exists already, a symbolic link included, and 0600 leaves the
    // copy to its owner.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return -1;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // 0 is the end of the file and a negative result an error, except EINTR: a signal came
        // before any data, and the call is simply repeated.
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // write may take less than it is given: if 600 of 1000 bytes go out, the next turn sends
        // the remaining 400 from done = 600.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            // A failed write gives -1, which must not move done backwards.
            done += std::max<ssize_t>(put, 0);
        }
        if (!ok)
            break;
    }
    close(in);
    // close may be the first to report that written data was lost, so its result counts. It stands
    // before ok so that the descriptor is closed after a failure too.
    ok = close(out) == 0 && ok;
    return ok ? 1 : -1;
}

// A path as an SQLite URI: every byte but the unreserved ones and '/' percent-encoded.
std::string FileUri(const std::string& path) {
    // A '?' left as it is would begin the URI's parameters and a '#' its fragment: "/a b?" becomes
    // "file:/a%20b%3F".
    std::string uri = "file:";
    constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : path) {
        // Taken as unsigned, since std::isalnum is undefined for a negative char and the shift
        // below has to give an index from 0 to 15.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

// ---- the JSON backups ----

class BackupWalker {
public:
    explicit BackupWalker(ImportedBookmarks& read) : read_(read) {}

    // The top object is the root folder: its children are the top-level folders.
    void Run(const QJsonObject& top) {
        // The whole walk comes before the counts are handed out, because the tags folder may
        // follow the bookmarks it tags.
        WalkJsonChildren(top.value("children"_L1).toArray(), 0,
                         [this](const QJsonObject& node, int depth) { return Add(node, depth); });
        // A bookmark that does not list its tags has them counted from the tags folder.
        for (const auto& [item, address] : untagged_)
            if (const auto found = tagsOfAddress_.find(address); found != tagsOfAddress_.end())
                read_.items[item].tags = found->second;
    }

private:
    // Adds the node's item; whether it is a folder whose children follow.
    bool Add(const QJsonObject& node, int depth) {
        const QString type = node.value("type"_L1).toString();
        ImportedItem item;
        item.depth = depth;
        item.dated = JsonDateSet(node.value("dateAdded"_L1));
        if (type == "text/x-moz-place-container"_L1) {
            const RootName* root = depth == 0 ? FindRoot(JsonText(node.value("guid"_L1)),
                                                         JsonText(node.value("root"_L1)))
                                              : nullptr;
            // The tags are counted on the spot, and false keeps the walk out of the folder, so its
            // entries do not become items.
            if (root && root->root == Root::Tags) {
                CountTags(node);
                return false;
            }
            item.kind = ImportedItem::Kind::Folder;
            item.title = root && !root->title.empty() ? std::string(root->title)
                                                      : JsonText(node.value("title"_L1));
            item.toolbar = root && root->root == Root::Toolbar;
            item.description = Description(node);
            read_.items.push_back(std::move(item));
            return true;
        } else if (type == "text/x-moz-place"_L1) {
            item.kind = ImportedItem::Kind::Bookmark;
            item.title = JsonText(node.value("title"_L1));
            item.address = JsonText(node.value("uri"_L1));
            item.description = Description(node);
            item.icon = node.contains("iconUri"_L1) || node.contains("iconuri"_L1);
            // A list of its own goes before the tags folder, even an empty one, which means no
            // tags. Blank pieces do not count: "news, ,work" gives 2.
            if (const QJsonValue tags = node.value("tags"_L1); tags.isString()) {
                for (const QString& tag : tags.toString().split(','))
                    if (!tag.trimmed().isEmpty())
                        ++item.tags;
            } else {
                // Noted before the item is added, while size() is still the index it will get and
                // its address has not been moved away.
                untagged_.emplace_back(read_.items.size(), item.address);
            }
            read_.items.push_back(std::move(item));
        } else if (type == "text/x-moz-place-separator"_L1) {
            item.kind = ImportedItem::Kind::Separator;
            read_.items.push_back(std::move(item));
        }
        // Bookmarks, separators and unknown types end here: whatever such a node holds is not
        // walked.
        return false;
    }

    static std::string Description(const QJsonObject& node) {
        // A node without "annos" gives an empty array and so an empty description. Of several
        // annotations with the name, the first counts.
        for (const QJsonValue anno : node.value("annos"_L1).toArray())
            if (anno.toObject().value("name"_L1).toString() ==
                QLatin1StringView(DescriptionAnno.data(), DescriptionAnno.size()))
                return JsonText(anno.toObject().value("value"_L1));
        return {};
    }

    // Each folder in the tags folder is a tag; each bookmark in it, one of that tag's.
    void CountTags(const QJsonObject& tagsFolder) {
        // A child without "children" gives an empty array and counts nothing. An address found
        // under two tags ends with 2.
        for (const QJsonValue tag : tagsFolder.value("children"_L1).toArray())
            for (const QJsonValue entry : tag.toObject().value("children"_L1).toArray())
                if (entry.toObject().value("type"_L1) == "text/x-moz-place"_L1)
                    ++tagsOfAddress_[JsonText(entry.toObject().value("uri"_L1))];
    }

    ImportedBookmarks& read_;
    // The items waiting for a count, by index and address. An index stays right while items grows;
    // a pointer would not.
    std::vector<std::pair<std::size_t, std::string>> untagged_;
    // Keyed by address, where the database code goes by the place's id, because CountTags knows an
    // entry by its "uri".
    std::unordered_map<std::string, int> tagsOfAddress_;
};

ImportedBookmarks ReadFirefoxJson(std::string_view file) {
    ImportedBookmarks read;
    JsonFile json = ParseJsonFile(file);
    read.incomplete = json.incomplete;
    read.problem = std::move(json.problem);
    const QJsonObject top = json.document.object();
    // The container type or an array of children is enough to go on; only an object with neither
    // is refused.
    if (top.value("type"_L1) != "text/x-moz-place-container"_L1 &&
        !top.value("children"_L1).isArray()) {
        // A problem the parser has already told is kept, as it explains better why the top object
        // is not there.
        if (!read.incomplete) {
            read.incomplete = true;
            read.problem = "The file is not a Firefox bookmarks backup";
        }
        return read;
    }
    BackupWalker(read).Run(top);
    return read;
}

} // namespace

ImportedBookmarks ReadFirefoxPlaces(const std::string& path) {
    ImportedBookmarks read;
    // Only a regular file is opened: SQLite would wait forever on a FIFO in its place.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    const bool found = stat(path.c_str(), &info) == 0;
    if (!found || !S_ISREG(info.st_mode)) {
        read.incomplete = true;
        // errno still holds the reason stat gave; another call put in between could overwrite it.
        read.problem = !found && errno == ENOENT
                           ? "The bookmarks database is not there"
                           : "The bookmarks database is not a file that can be read";
        return read;
    }
    Database db;
    std::string error;
    bool opened = false;
    // Declared after db and so destroyed before it: the copy is removed while SQLite still has it
    // open, which POSIX systems allow.
    PrivateFolder folder;
    if (!folder.Path().empty()) {
        // SQLite looks for the log under the database's name with "-wal" added, so the two copies
        // keep that pairing. A missing log is accepted, but when copying it fails the copy is not
        // opened, since it could lack recent changes.
        const std::string copy = folder.Path() + "/places.sqlite";
        const int copied = CopyFile(path, copy);
        // The file can go away after the stat above. Other failures give -1 and lead on to opening
        // the file in place.
        if (copied == 0) {
            read.incomplete = true;
            read.problem = "The bookmarks database is not there";
            return read;
        }
        // The write-ahead log holds what Firefox has not yet put into the database itself.
        if (copied == 1 && CopyFile(path + "-wal", copy + "-wal") >= 0)
            opened = db.Open(copy, 0, error);
    }
    // Opened as immutable, SQLite takes no lock and reads no log: what the database file
    // itself holds.
    if (!opened)
        opened = db.Open(FileUri(path) + "?immutable=1", SQLITE_OPEN_URI, error);
    if (!opened) {
        read.incomplete = true;
        read.problem = "The bookmarks database cannot be opened (" + error + ")";
        return read;
    }
    // The reader only borrows the handle and is done with it before db closes at the return.
    PlacesReader(db.Handle(), read).Run();
    return read;
}

// The input is the magic, four bytes of size and then one LZ4 block. Nothing is returned when
// unpacking was not tried; a text returned with problem set is what could be recovered, possibly
// empty.
std::optional<std::string> DecompressMozLz4(std::string_view file, std::string& problem) {
    constexpr std::size_t header = MozLz4Magic.size() + 4;
    if (file.size() < header || file.substr(0, MozLz4Magic.size()) != MozLz4Magic) {
        problem = "The file is not a compressed Firefox bookmarks backup";
        return std::nullopt;
    }
    std::size_t size = 0;
    // The size has its lowest byte first: the hex bytes 10 27 00 00 give 0x2710, or 10000. Without
    // the cast to unsigned char, a byte from 0x80 up could turn negative and spoil the higher
    // bits.
    for (std::size_t i = 0; i < 4; ++i)
        size |= std::size_t{static_cast<unsigned char>(file[MozLz4Magic.size() + i])} << (8 * i);
    const std::string_view block = file.substr(header);
    // LZ4 packs at most 255 bytes into one; a backup packs far less, and a size beyond 100
    // times the block's is a damaged or hostile file that would take memory for nothing.
    const std::size_t most =
        std::min(MaxMozLz4Size, std::max<std::size_t>(block.size() * 100, 1 << 16));
    // A block of 1000 bytes may claim up to 100000; for one of 100 bytes the floor of 65536
    // applies instead of 10000, each within MaxMozLz4Size. LZ4 takes its sizes as int, hence the
    // second test.
    if (size > most || block.size() > static_cast<std::size_t>(INT_MAX)) {
        problem = "The compressed backup claims to hold " + std::to_string(size) +
                  " bytes, more than it can: it is damaged";
        return std::nullopt;
    }
    std::string json(size, '\0');
    const int blockSize = static_cast<int>(block.size());
    const int capacity = static_cast<int>(size);
    // Gives the number of bytes written, or a negative number for a malformed block or one that
    // needs more than capacity, and writes no further than capacity.
    int got = LZ4_decompress_safe(block.data(), json.data(), blockSize, capacity);
    if (got < 0) {
        // A block cut short or damaged still decodes up to some length: the longest found by
        // halving, for a backup read as far as it goes.
        int good = 0, bad = capacity;
        // good is a length that decodes and bad one that does not, starting from the full size
        // that has just failed. With a capacity of 1000 and damage at 300, 500 fails, 250 works
        // and 375 fails, until the two are 1 apart after about ten tries.
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            if (LZ4_decompress_safe_partial(block.data(), json.data(), blockSize, mid, capacity) ==
                mid)
                good = mid;
            else
                bad = mid;
        }
        // Decoded once more, because the last try of the loop may have been a failed one that left
        // other bytes in json.
        got = good > 0 ? LZ4_decompress_safe_partial(block.data(), json.data(), blockSize, good,
                                                     capacity)
                       : 0;
        problem = "The compressed backup is damaged or cut short: what it held before that is "
                  "kept";
    } else if (static_cast<std::size_t>(got) != size) {
        problem = "The compressed backup holds less than it claims: it may be cut short";
    }
    // Cuts off the zero bytes the string was filled with beyond what was decoded, which the JSON
    // parser would stumble over.
    json.resize(static_cast<std::size_t>(std::max(got, 0)));
    return json;
}

ImportedBookmarks ReadFirefoxBackup(std::string_view file) {
    // substr stops at the end of the file, so one shorter than the magic just compares unequal and
    // is read as plain JSON.
    if (file.substr(0, MozLz4Magic.size()) != MozLz4Magic)
        return ReadFirefoxJson(file);
    std::string problem;
    const std::optional<std::string> json = DecompressMozLz4(file, problem);
    ImportedBookmarks read;
    // Without any text read stays empty, and only the problem of the compression is told.
    if (json)
        read = ReadFirefoxJson(*json);
    if (!problem.empty()) {
        // The damage to the compression is the first thing to tell: the JSON's own follows.
        read.incomplete = true;
        read.problem = read.problem.empty() ? problem : problem + "; " + read.problem;
    }
    return read;
}

} // namespace quillory
