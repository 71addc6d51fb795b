/*
 * Times the import of bookmarks from several file formats against a bare parser for each.
 * WriteImportFiles builds one tree, writes it as HTML, XBEL and Markdown, then reads the HTML back
 * and makes the Chromium and Firefox files from the items that gave, so that the formats hold the
 * same bookmarks. RunImportCase needs those files and the count stored beside them. It runs the
 * whole import and the parser alone by turns and keeps the best time of each. A run that fails
 * throws instead of giving a time.
 */
#include "Import.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/FirefoxBookmarks.h"
#include "bookmarks/Formats.h"
#include "bookmarks/HtmlScanner.h"
#include "bookmarks/Placement.h"
#include "bookmarks/Writers.h"
#include "model/History.h"
#include "model/LinkTree.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QXmlStreamReader>

#include <lz4.h>
#include <md4c.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quillory::bench {

namespace {

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Holds the number of bookmarks in the files beside it. ReadCount takes its absence to mean that
// the folder has no usable files.
constexpr const char* CountFile = "count";

// The shape of the files: folders of 40 bookmarks, one in eight of them with two minor links
// (50 bookmarks a folder), in runs of four folders: a top-level one, one inside it, one inside
// that, and another inside the first.
constexpr int LinksPerFolder = 40;
constexpr int MinorEvery = 8;
constexpr int MinorsPerLink = 2;
// Part of the number of bookmarks asked for, not on top of it; a request for fewer than 20 gives
// persons alone.
constexpr std::size_t Persons = 20;

constexpr const char* Words[] = {"news",  "music",  "garden",  "travel", "photo",   "recipes",
                                 "open",  "source", "chess",   "river",  "kitchen", "maps",
                                 "radio", "poetry", "cycling", "stars",  "weather", "tools"};
constexpr std::size_t WordCount = std::size(Words);

// Takes a number of any size, going round the table: 20 gives the same word as 2.
std::string Word(std::size_t n) {
    return Words[n % WordCount];
}

void AddLink(LinkTree& tree, LinkNode* parent, std::size_t n) {
    const std::string title = Word(n) + " " + Word(n / 7 + 3) + " " + std::to_string(n);
    LinkNode* link = tree.AddChild(parent, title, NodeKind::LinkTitle);
    tree.AddChild(link,
                  "https://www." + Word(n / 3) + std::to_string(n % 97) + ".example/" +
                      Word(n / 11) + "/" + std::to_string(n),
                  NodeKind::LinkAddress);
    tree.AddChild(link,
                  n % 5 == 0 ? std::string("No Desc")
                             : "All about " + Word(n / 5) + " and " + Word(n / 13 + 1) + ", page " +
                                   std::to_string(n) + " of the collection",
                  NodeKind::LinkDescription);
}

// A links file of `bookmarks` bookmarks, main links, minor links and persons together.
void BuildTree(LinkTree& tree, std::size_t bookmarks) {
    tree.AddChild(nullptr, "About", NodeKind::Category);
    // Persons are set aside first, and min keeps the unsigned subtraction from wrapping when there
    // are fewer than 20 bookmarks. For 1020 bookmarks this leaves 1000 links, in 20 folders.
    const std::size_t links = bookmarks - std::min(bookmarks, Persons);
    // Counts every bookmark made so far and is also the number handed to AddLink, so links are
    // numbered without gaps. A full folder uses 50 numbers, so the second one starts at 50.
    std::size_t made = 0;
    for (std::size_t folder = 0; made < links; ++folder) {
        const std::string topic = "Topic " + std::to_string(folder / 4 + 1) + " " + Word(folder);
        const char* const parts[] = {"", " / Part one", " / Part one / Details", " / Part two"};
        LinkNode* category = tree.AddChild(nullptr, topic + parts[folder % 4], NodeKind::Category);
        for (int i = 0; i < LinksPerFolder && made < links; ++i) {
            AddLink(tree, category, made++);
            // True for i of 0, 8, 16, 24 and 32, five main links of a full folder. Minor links do
            // not advance i, so they come on top of the 40; each still checks the total, so the
            // last folder may be cut short anywhere.
            if (i % MinorEvery == 0) {
                // Taken before the minor links are added, while the main link just made is the
                // last child of the category.
                LinkNode* main = LinkTree::LastChild(category);
                for (int m = 0; m < MinorsPerLink && made < links; ++m)
                    AddLink(tree, main, made++);
            }
        }
    }
    LinkNode* book = tree.AddChild(nullptr, "Address Book", NodeKind::AddressBook);
    // Goes on from the links until the total is reached, which gives 20 persons, or as many as
    // there are bookmarks when those are fewer.
    for (std::size_t p = 0; made < bookmarks; ++p, ++made) {
        LinkNode* person = tree.AddChild(book, "Person " + std::to_string(p + 1) + " " + Word(p),
                                         NodeKind::Person);
        tree.AddChild(person, "person" + std::to_string(p + 1) + "@example.org",
                      NodeKind::EmailAddress);
        tree.AddChild(person, "Met at the " + Word(p + 4) + " club", NodeKind::PersonDescription);
    }
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Twelve characters, as the browsers' GUIDs are.
QString Guid(int id) {
    // Two letters and the number padded with zeros to ten digits: 7 gives bm0000000007. Distinct
    // ids give distinct GUIDs, as the unique indexes in the places database require.
    return u"bm%1"_s.arg(id, 10, 10, QChar(u'0'));
}

// The children of the folder whose items begin at `i`, at `depth`, as Chromium keeps them.
QJsonArray ChromiumChildren(const std::vector<ImportedItem>& items, std::size_t& i, int depth,
                            int& id) {
    // The items are one flat list in which a folder's contents follow it one level deeper. The
    // index is shared with the recursive calls, so each call uses up its own folder's items and
    // stops at the first of another depth, which its caller takes up. For folder A at depth 0,
    // link x at 1 and link y at 0, the inner call takes x and returns at y.
    QJsonArray children;
    while (i < items.size() && items[i].depth == depth) {
        const ImportedItem& item = items[i++];
        if (item.kind == ImportedItem::Kind::Separator)
            continue;
        QJsonObject node;
        // Adding the id gives each node a different time.
        node["date_added"_L1] = QString::number(13'300'000'000'000'000LL + id);
        node["guid"_L1] = Guid(id);
        node["id"_L1] = QString::number(id);
        // Moved on before the recursion, so a folder's number is lower than those of its contents.
        // Separators were skipped above and use up no number.
        ++id;
        node["name"_L1] = Q(item.title);
        if (item.kind == ImportedItem::Kind::Folder) {
            node["children"_L1] = ChromiumChildren(items, i, depth + 1, id);
            node["date_modified"_L1] = u"13300000000000000"_s;
            node["type"_L1] = u"folder"_s;
        } else {
            if (!item.description.empty())
                node["meta_info"_L1] = QJsonObject{{"Description"_L1, Q(item.description)}};
            node["type"_L1] = u"url"_s;
            node["url"_L1] = Q(item.address);
        }
        // Appended last, since the array takes the node as it stands and later changes to it would
        // be lost.
        children.append(node);
    }
    return children;
}

std::string ChromiumFile(const std::vector<ImportedItem>& items) {
    // The three roots below have ids 1 to 3.
    int id = 4;
    std::size_t i = 0;
    const auto root = [](const char* name, int rootId, QJsonArray children) {
        return QJsonObject{{"children"_L1, children},
                           {"date_added"_L1, u"13300000000000000"_s},
                           {"date_modified"_L1, u"13300000000000000"_s},
                           {"guid"_L1, Guid(rootId)},
                           {"id"_L1, QString::number(rootId)},
                           {"name"_L1, QString::fromLatin1(name)},
                           {"type"_L1, u"folder"_s}};
    };
    // All items go under the bookmarks bar; the other two roots are there but empty.
    QJsonObject roots{
        {"bookmark_bar"_L1, root("Bookmarks bar", 1, ChromiumChildren(items, i, 0, id))},
        {"other"_L1, root("Other bookmarks", 2, {})},
        {"synced"_L1, root("Mobile bookmarks", 3, {})}};
    const QJsonObject top{{"checksum"_L1, u"0123456789abcdef0123456789abcdef"_s},
                          {"roots"_L1, roots},
                          {"version"_L1, 1}};
    return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

// The times are doubles, as JSON numbers are. At about 1.7e15 they lie well below 2 to the 53rd,
// so adding the id stays exact.
QJsonObject FirefoxNode(const QString& guid, const QString& title, int index, int id) {
    return QJsonObject{{"guid"_L1, guid},
                       {"title"_L1, title},
                       {"index"_L1, index},
                       {"dateAdded"_L1, 1'700'000'000'000'000.0 + id},
                       {"lastModified"_L1, 1'700'000'000'000'000.0 + id},
                       {"id"_L1, id}};
}

// The children of a folder as Firefox's backup holds them.
QJsonArray FirefoxChildren(const std::vector<ImportedItem>& items, std::size_t& i, int depth,
                           int& id) {
    // Walks the flat list with a shared index, as ChromiumChildren does, but writes what Firefox
    // keeps: a type code of 2 for a folder and 1 for a bookmark, and the description as an
    // annotation.
    QJsonArray children;
    while (i < items.size() && items[i].depth == depth) {
        const ImportedItem& item = items[i++];
        if (item.kind == ImportedItem::Kind::Separator)
            continue;
        // The index is the number of children already added, so a skipped separator leaves no gap
        // in the positions.
        QJsonObject node =
            FirefoxNode(Guid(id), Q(item.title), static_cast<int>(children.size()), id);
        ++id;
        if (item.kind == ImportedItem::Kind::Folder) {
            node["typeCode"_L1] = 2;
            node["type"_L1] = u"text/x-moz-place-container"_s;
            node["children"_L1] = FirefoxChildren(items, i, depth + 1, id);
        } else {
            node["typeCode"_L1] = 1;
            if (!item.description.empty())
                node["annos"_L1] =
                    QJsonArray{QJsonObject{{"name"_L1, u"bookmarkProperties/description"_s},
                                           {"flags"_L1, 0},
                                           {"expires"_L1, 4},
                                           {"value"_L1, Q(item.description)}}};
            node["type"_L1] = u"text/x-moz-place"_s;
            node["uri"_L1] = Q(item.address);
        }
        children.append(node);
    }
    return children;
}

std::string FirefoxBackup(const std::vector<ImportedItem>& items) {
    // Ids 1 to 6 are those of the top folders, numbered as in PlacesSchema.
    int id = 7;
    std::size_t i = 0;
    const auto root = [](const char* guid, const char* name, const char* title, int index,
                         int rootId, QJsonArray children) {
        QJsonObject node =
            FirefoxNode(QString::fromLatin1(guid), QString::fromLatin1(title), index, rootId);
        node["typeCode"_L1] = 2;
        node["type"_L1] = u"text/x-moz-place-container"_s;
        node["root"_L1] = QString::fromLatin1(name);
        node["children"_L1] = children;
        return node;
    };
    // All items go into the menu folder, as in WritePlaces. Index 2 and id 4 are passed over here;
    // in PlacesSchema they are the tags folder's.
    const QJsonArray tops{
        root("menu________", "bookmarksMenuFolder", "menu", 0, 2, FirefoxChildren(items, i, 0, id)),
        root("toolbar_____", "toolbarFolder", "toolbar", 1, 3, {}),
        root("unfiled_____", "unfiledBookmarksFolder", "unfiled", 3, 5, {}),
        root("mobile______", "mobileFolder", "mobile", 4, 6, {})};
    const QJsonObject top = root("root________", "placesRoot", "", 0, 1, tops);
    return QJsonDocument(top).toJson(QJsonDocument::Compact).toStdString();
}

// The layout is the magic, the unpacked size in four bytes with the lowest first, then one LZ4
// block. A size of 300, hexadecimal 12C, is stored as 2C 01 00 00. ParseJson reads the same layout
// back, so the two must change together.
std::string MozLz4(const std::string& json) {
    std::string file(MozLz4Magic);
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((json.size() >> (8 * i)) & 0xFF);
    const std::size_t header = file.size();
    // Room for the worst case, in which packing makes the data longer; the string is cut to the
    // real length once that is known.
    file.resize(header +
                static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(json.size()))));
    const int packed =
        LZ4_compress_default(json.data(), file.data() + header, static_cast<int>(json.size()),
                             static_cast<int>(file.size() - header));
    // LZ4 returns 0 when it could not pack the data into the room given.
    if (packed <= 0)
        throw std::runtime_error("LZ4 compression failed");
    file.resize(header + static_cast<std::size_t>(packed));
    return file;
}

// The tables of places.sqlite the reader looks at, and those beside them, as Firefox creates
// them.
constexpr const char* PlacesSchema = R"(
CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );
CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE TABLE moz_bookmarks_deleted (  guid TEXT PRIMARY KEY, dateRemoved INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_keywords (  id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, place_id INTEGER, post_data TEXT);
CREATE TABLE moz_anno_attributes (  id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_items_annos (  id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
CREATE TABLE moz_meta (key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID ;
CREATE INDEX moz_places_hostindex ON moz_places (rev_host);
CREATE INDEX moz_places_frecencyindex ON moz_places (frecency);
CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);
CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);
CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type);
CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position);
CREATE INDEX moz_bookmarks_dateaddedindex ON moz_bookmarks (dateAdded);
CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid);
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, lastModified, guid) VALUES
  (1, 2, NULL, 0, 0, '', 1700000000000000, 1700000000000000, 'root________'),
  (2, 2, NULL, 1, 0, 'menu', 1700000000000000, 1700000000000000, 'menu________'),
  (3, 2, NULL, 1, 1, 'toolbar', 1700000000000000, 1700000000000000, 'toolbar_____'),
  (4, 2, NULL, 1, 2, 'tags', 1700000000000000, 1700000000000000, 'tags________'),
  (5, 2, NULL, 1, 3, 'unfiled', 1700000000000000, 1700000000000000, 'unfiled_____'),
  (6, 2, NULL, 1, 4, 'mobile', 1700000000000000, 1700000000000000, 'mobile______');
)";

// Owns one SQLite connection and turns its errors into exceptions. It cannot be copied, as two
// owners would close the same connection twice.
class Sql {
public:
    explicit Sql(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            Fail("open " + path);
    }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("exec");
    }
    // The statement is the caller's to finalize, and before the connection goes, because
    // sqlite3_close refuses to close while one is left.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            Fail("prepare");
        return stmt;
    }
    // For statements that return no rows: anything but SQLITE_DONE is an error. The reset makes
    // the statement ready for the next row but keeps its bound values, so a caller must bind each
    // parameter that may differ, nulls included.
    void Run(sqlite3_stmt* stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            Fail("step");
        sqlite3_reset(stmt);
    }
    // Reads the connection's latest error, so it has to be called before any other SQLite call
    // replaces the message.
    [[noreturn]] void Fail(const std::string& what) {
        throw std::runtime_error("SQLite: " + what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries that are gone
    // by the time the statement runs.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The host of an address reversed with a final dot, as Firefox keeps it in rev_host.
std::string RevHost(const std::string& address) {
    const std::size_t start = address.find("://");
    if (start == std::string::npos)
        return {};
    const std::string host = address.substr(start + 3, address.find('/', start + 3) - start - 3);
    return std::string(host.rbegin(), host.rend()) + ".";
}

void WritePlaces(const std::string& path, const std::vector<ImportedItem>& items) {
    // The schema creates its tables unconditionally and would fail on a database that already has
    // them. A journal left from an earlier run goes too, lest SQLite try to roll it back into the
    // new file. Removing a file that is not there is no error.
    fs::remove(path);
    fs::remove(path + "-journal");
    Sql db(path);
    db.Exec(PlacesSchema);
    // One transaction for all rows; otherwise each insert would be committed to disk by itself,
    // which is far slower.
    db.Exec("BEGIN");
    sqlite3_stmt* place =
        db.Prepare("INSERT INTO moz_places (id, url, title, rev_host, guid, foreign_count, "
                   "url_hash, description, frecency) VALUES (?, ?, ?, ?, ?, 1, ?, ?, 100)");
    sqlite3_stmt* bookmark =
        db.Prepare("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
                   "lastModified, guid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A folder that is still open: its row id, and the position its next child gets.
    struct Folder {
        int id, next;
    };
    std::vector<Folder> folders = {{2, 0}}; // the items at depth 0 are in the Bookmarks Menu
    // The schema has already filled rows 1 to 6 of moz_bookmarks. Places have a numbering of their
    // own, from 1.
    int id = 7, placeId = 0;
    for (const ImportedItem& item : items) {
        if (item.kind == ImportedItem::Kind::Separator)
            continue;
        // Closes the folders deeper than this item, so that its parent is the last one left. With
        // folders 2, 7 and 8 open, an item at depth 1 cuts the list to 2 and 7 and goes into 7. It
        // counts on an item being at most one level deeper than the folder before it.
        folders.resize(static_cast<std::size_t>(item.depth) + 1);
        Folder& parent = folders.back();
        const bool folder = item.kind == ImportedItem::Kind::Folder;
        const std::string guid = Guid(id).toStdString();
        if (!folder) {
            // Each bookmark gets a place of its own, inserted before the bookmark that refers to
            // it through fk.
            ++placeId;
            sqlite3_bind_int(place, 1, placeId);
            BindText(place, 2, item.address);
            BindText(place, 3, item.title);
            BindText(place, 4, RevHost(item.address));
            // The offset keeps the GUIDs of places apart from those of bookmarks as long as there
            // are fewer than five million.
            BindText(place, 5, Guid(placeId + 5'000'000).toStdString());
            // The shift clears the top bits, so the hash fits a signed 64-bit column without
            // turning negative.
            sqlite3_bind_int64(
                place, 6, static_cast<sqlite3_int64>(std::hash<std::string>{}(item.address) >> 16));
            // Null has to be bound explicitly, or the description of the bookmark before would be
            // stored again.
            if (item.description.empty())
                sqlite3_bind_null(place, 7);
            else
                BindText(place, 7, item.description);
            db.Run(place);
        }
        sqlite3_bind_int(bookmark, 1, id);
        sqlite3_bind_int(bookmark, 2, folder ? 2 : 1);
        // A folder has no place. The null also replaces the place id left from the bookmark
        // before.
        if (folder)
            sqlite3_bind_null(bookmark, 3);
        else
            sqlite3_bind_int(bookmark, 3, placeId);
        sqlite3_bind_int(bookmark, 4, parent.id);
        sqlite3_bind_int(bookmark, 5, parent.next++);
        BindText(bookmark, 6, item.title);
        sqlite3_bind_int64(bookmark, 7, 1'700'000'000'000'000LL + id);
        sqlite3_bind_int64(bookmark, 8, 1'700'000'000'000'000LL + id);
        BindText(bookmark, 9, guid);
        db.Run(bookmark);
        // At the end of the list it becomes the parent of items one level deeper. This may move
        // the vector's contents, so the reference to the parent must not be used after it.
        if (folder)
            folders.push_back({id, 0});
        ++id;
    }
    // Both go before db closes the connection at the end of the function.
    sqlite3_finalize(place);
    sqlite3_finalize(bookmark);
    db.Exec("COMMIT");
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first makes an error on the bytes still buffered, a full disk for one, show here
    // and not pass unseen in the destructor.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string Bytes(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path);
    return std::move(*bytes);
}

// Throws unless the count can be read and the file of every format is there, which is how
// WriteImportFiles learns that it has to write them. What the files hold is not looked at.
std::size_t ReadCount(const std::string& folder) {
    std::ifstream in(folder + CountFile);
    std::size_t count = 0;
    if (!(in >> count))
        throw std::runtime_error("no import files in " + folder);
    for (const ImportFormatCase& format : ImportFormats)
        if (!fs::exists(folder + std::string(format.file)))
            throw std::runtime_error("no " + std::string(format.file) + " in " + folder);
    return count;
}

const ImportFormatCase& FormatNamed(std::string_view name) {
    for (const ImportFormatCase& format : ImportFormats)
        if (format.name == name)
            return format;
    throw std::runtime_error("no import format " + std::string(name));
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- each format's parser alone ----

double ScanHtml(const std::string& bytes, std::size_t bookmarks) {
    const auto start = Clock::now();
    HtmlScanner scanner(bytes);
    std::size_t tags = 0;
    while (scanner.Next())
        ++tags;
    const double seconds = Since(start);
    if (tags < bookmarks)
        throw std::runtime_error("the scanner found too few tags");
    return seconds;
}

double StreamXml(const std::string& bytes, std::size_t bookmarks) {
    const auto start = Clock::now();
    // The byte array refers to the caller's bytes without copying them, so they must stay
    // unchanged until the reader is done.
    QXmlStreamReader xml(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::size_t tokens = 0;
    // Ends on an error as well as at the end of the document, which is why hasError is asked
    // afterwards.
    while (!xml.atEnd()) {
        xml.readNext();
        ++tokens;
    }
    const double seconds = Since(start);
    if (xml.hasError() || tokens < bookmarks)
        throw std::runtime_error("the XBEL file is not well formed");
    return seconds;
}

double ParseMarkdown(const std::string& bytes) {
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_NOHTMLSPANS; // as the reader parses
    // The callbacks do nothing, so that the time is that of the parser alone. They have to return
    // 0, since any other value makes md_parse stop.
    parser.enter_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; };
    const auto start = Clock::now();
    const int rc = md_parse(bytes.data(), static_cast<MD_SIZE>(bytes.size()), &parser, nullptr);
    const double seconds = Since(start);
    if (rc != 0)
        throw std::runtime_error("md4c failed");
    return seconds;
}

// The document is let go after the time is taken, as the reader keeps its own while it walks it.
double ParseJson(const std::string& bytes, bool compressed) {
    QJsonDocument document;
    const auto start = Clock::now();
    std::string unpacked;
    // Refers to the file's bytes, or below to the unpacked text. The parser gets it without a
    // copy, so unpacked has to live until the parsing is over.
    std::string_view json = bytes;
    if (compressed) {
        const std::size_t header = MozLz4Magic.size() + 4;
        // Puts the size together from four bytes, the lowest first: 2C 01 00 00 gives 300. The
        // cast to unsigned char matters for bytes from 80 up, which as negative chars would set
        // all the higher bits.
        std::size_t size = 0;
        for (std::size_t i = 0; i < 4; ++i)
            size |= std::size_t{static_cast<unsigned char>(bytes[MozLz4Magic.size() + i])}
                    << (8 * i);
        unpacked.resize(size);
        const int got =
            LZ4_decompress_safe(bytes.data() + header, unpacked.data(),
                                static_cast<int>(bytes.size() - header), static_cast<int>(size));
        // A negative result is an error, and a smaller one means that the stored size and the data
        // disagree.
        if (got != static_cast<int>(size))
            throw std::runtime_error("LZ4 decompression failed");
        json = unpacked;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(
        QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    const double seconds = Since(start);
    // An empty or broken text gives an error, and a top-level array is refused too, as each JSON
    // format here has an object at the top.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("the JSON file is not well formed");
    return seconds;
}

// The reader's query over the database, every column of every row looked at.
double StepPlaces(const std::string& path, std::size_t bookmarks) {
    // Opening and closing the database count towards the time, since they belong to reading this
    // format.
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    sqlite3_stmt* stmt = nullptr;
    // The left join keeps folders, which have no place. Should this fail, stmt stays null, the
    // first step returns no row, and the count of rows at the end throws.
    sqlite3_prepare_v2(db,
                       "SELECT b.id, b.type, b.parent, b.fk, b.title, b.guid, b.dateAdded, p.url, "
                       "p.description, NULL FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = "
                       "b.fk ORDER BY b.parent, b.position, b.id",
                       -1, &stmt, nullptr);
    std::size_t rows = 0, bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int column : {0, 1, 2, 3, 6})
            bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, column) != 0);
        for (int column : {4, 5, 7, 8}) {
            // Asked for before the length, so that the value is text by the time its bytes are
            // counted.
            sqlite3_column_text(stmt, column);
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        }
        bytes += sqlite3_column_type(stmt, 9) == SQLITE_NULL;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double seconds = Since(start);
    // Folders and the six rows of the schema count as rows too, so a full database has more rows
    // than bookmarks. The sum of bytes is tested so that the values read are put to use.
    if (rows < bookmarks || bytes == 0)
        throw std::runtime_error("the database held too few rows");
    return seconds;
}

} // namespace

// Returns the count of files already there, even when it differs from the number asked for, so
// callers should go by the result. If anything is missing, all files are written anew.
std::size_t WriteImportFiles(const std::string& folder, std::size_t bookmarks) {
    try {
        return ReadCount(folder);
    } catch (const std::exception&) {
    }
    fs::create_directories(folder);
    LinkTree tree;
    BuildTree(tree, bookmarks);
    const std::string html = WriteBookmarksAs(tree, BookmarksFormat::Html);
    WriteFile(folder + "bookmarks.html", html);
    WriteFile(folder + "bookmarks.xbel", WriteBookmarksAs(tree, BookmarksFormat::Xbel));
    WriteFile(folder + "bookmarks.md", WriteBookmarksAs(tree, BookmarksFormat::Markdown));
    // The browsers' own files hold what the HTML file holds, folder for folder.
    const ImportedBookmarks read = ReadHtmlBookmarks(html);
    // The browsers' files are made from this reading, so a bookmark lost here would be missing
    // from all of them.
    if (read.incomplete || BookmarkCount(read) != bookmarks)
        throw std::runtime_error("the HTML file does not hold the bookmarks written");
    WriteFile(folder + "Bookmarks", ChromiumFile(read.items));
    const std::string backup = FirefoxBackup(read.items);
    WriteFile(folder + "bookmarks.json", backup);
    WriteFile(folder + "bookmarks.jsonlz4", MozLz4(backup));
    WritePlaces(folder + "places.sqlite", read.items);
    // Written last, so that a first run broken off halfway leaves no count and the next one starts
    // over.
    WriteFile(folder + CountFile, std::to_string(bookmarks) + "\n");
    return bookmarks;
}

CaseResult RunImportCase(std::string_view name, const std::string& folder, int repeats) {
    const ImportFormatCase& format = FormatNamed(name);
    const std::size_t bookmarks = ReadCount(folder);
    const std::string path = folder + std::string(format.file);
    // Read once, before any clock starts, so that loading the file into memory is not timed.
    const std::string bytes = Bytes(path);

    // What Import Bookmarks does between the file dialog and the save: read, placed, and the
    // tree of the new links file laid out from the placement. The tree and what was read are let go
    // after the time is taken.
    const auto import = [&] {
        LinkTree tree;
        ImportedBookmarks read;
        ImportReport report;
        const auto start = Clock::now();
        read = ReadBookmarksFile(bytes, path);
        {
            // The inner block ends the rebuild before the clock is read, so whatever its end costs
            // is part of the time.
            LinkTree::Rebuild rebuild(tree);
            tree.BuildDefaultTree();
            Placement placement = PlaceBookmarks(std::move(read), tree);
            // Copied out before the placement is moved into the tree.
            report = placement.report;
            BuildPlacedTree(tree, std::move(placement));
        }
        const double seconds = Since(start);
        // Both the bookmarks reported and those added must equal the count, so an import that
        // dropped some cannot pass for a fast one.
        if (read.incomplete || report.bookmarks != static_cast<int>(bookmarks) ||
            report.Added() != static_cast<int>(bookmarks))
            throw std::runtime_error("the import of " + path + " gave " +
                                     std::to_string(report.Added()) + " of " +
                                     std::to_string(bookmarks) + " bookmarks" +
                                     (read.incomplete ? ": " + read.problem : std::string()));
        return seconds;
    };
    // FormatNamed has already refused unknown names, so what reaches the last line is taken for
    // JSON. A new format that is not JSON needs a branch of its own here.
    const auto parser = [&] {
        if (name == "html")
            return ScanHtml(bytes, bookmarks);
        if (name == "xbel")
            return StreamXml(bytes, bookmarks);
        if (name == "markdown")
            return ParseMarkdown(bytes);
        if (name == "places")
            return StepPlaces(path, bookmarks);
        return ParseJson(bytes, name == "firefox-jsonlz4");
    };

    // In turns, as the other cases, so that a neighbour's load weighs on both alike.
    CaseResult result;
    // Larger than any real time, so the first round replaces both. With no repeats they stay as
    // they are.
    result.seconds = result.floorSeconds = 1e30;
    for (int r = 0; r < repeats; ++r) {
        // The two minima are kept separately and may come from different rounds.
        result.seconds = std::min(result.seconds, import());
        result.floorSeconds = std::min(result.floorSeconds, parser());
    }
    return result;
}

} // namespace quillory::bench
