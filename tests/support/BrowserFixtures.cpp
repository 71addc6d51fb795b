/*
 * Makes bookmark stores of Firefox and Chromium for tests, from single texts up to a whole home
 * folder with profiles, and gives the listings expected from reading them. The samples share a
 * core of bookmarks, so a title, address, tag or date changed in one has to be changed in its
 * counterparts and in the expected lines too. MakeBrowserHome puts the pieces on disk, sending
 * schema and rows through WriteDatabase. Lines turns imported items into the same one-line form
 * that the expected lists are written in, so a test can compare two vectors of strings.
 */
#include "BrowserFixtures.h"

#include <lz4.h>
#include <sqlite3.h>

#include "TestSupport.h"

#include <filesystem>
#include <stdexcept>

namespace quillory::test {

// Has to run before FirefoxSampleRows, which fill moz_places and moz_bookmarks and leave the other
// tables empty. The rows name the columns description in moz_places and guid in moz_bookmarks, so
// both must stay here. The unique indexes on guid mean that a row added to the sample needs a guid
// of its own, or the insert fails and WriteDatabase throws.
const char* const FirefoxSchema = R"(
CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );
CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);
CREATE TABLE moz_inputhistory (  place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER, PRIMARY KEY (place_id, input));
CREATE TABLE moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE TABLE moz_bookmarks_deleted (  guid TEXT PRIMARY KEY, dateRemoved INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_keywords (  id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, place_id INTEGER, post_data TEXT);
CREATE TABLE moz_anno_attributes (  id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_annos (  id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
CREATE TABLE moz_items_annos (  id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
CREATE TABLE moz_meta (key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID ;
CREATE INDEX moz_places_hostindex ON moz_places (rev_host);
CREATE INDEX moz_places_visitcount ON moz_places (visit_count);
CREATE INDEX moz_places_frecencyindex ON moz_places (frecency);
CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date);
CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);
CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);
CREATE INDEX moz_places_originidindex ON moz_places (origin_id);
CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type);
CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position);
CREATE INDEX moz_bookmarks_itemlastmodifiedindex ON moz_bookmarks (fk, lastModified);
CREATE INDEX moz_bookmarks_dateaddedindex ON moz_bookmarks (dateAdded);
CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid);
CREATE UNIQUE INDEX moz_keywords_placepostdata_uniqueindex ON moz_keywords (place_id, post_data);
CREATE UNIQUE INDEX moz_annos_placeattributeindex ON moz_annos (place_id, anno_attribute_id);
CREATE UNIQUE INDEX moz_items_annos_itemattributeindex ON moz_items_annos (item_id, anno_attribute_id);
)";

// An older layout: moz_bookmarks has no guid, moz_places has no description, and there are tables
// for favicons and for the roots. FirefoxSampleRows do not fit it, since they name both of the
// absent columns; a test with this schema needs rows of its own. A description can be stored here
// through moz_items_annos, tied to a bookmark by item_id and to its kind by anno_attribute_id.
const char* const OldFirefoxSchema = R"(
CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, favicon_id INTEGER, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT);
CREATE TABLE moz_favicons (  id INTEGER PRIMARY KEY, url LONGVARCHAR UNIQUE, data BLOB, mime_type VARCHAR(32), expiration LONG, guid TEXT);
CREATE TABLE moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER);
CREATE TABLE moz_bookmarks_roots (  root_name VARCHAR(16) UNIQUE, folder_id INTEGER);
CREATE TABLE moz_anno_attributes (  id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_items_annos (  id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, anno_attribute_id INTEGER, mime_type VARCHAR(32) DEFAULT NULL, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position);
)";

// The ids are not in the order of the entries' positions, nor the rows in the order of their
// ids: the order comes from parent and position alone.
const char* const FirefoxSampleRows = R"(
INSERT INTO moz_places (id, url, title, guid, description) VALUES
  (1, 'https://www.vim.org/', 'welcome home : vim online', 'pv1', 'The editor'),
  (2, 'https://example.ru/', NULL, 'pv2', NULL),
  (3, 'https://example.jp/', NULL, 'pv3', NULL),
  (4, 'place:sort=8&maxResults=10', NULL, 'pv4', NULL),
  (5, 'https://www.mozilla.org/firefox/central/', NULL, 'pv5', NULL),
  (6, 'javascript:alert(document.title)', NULL, 'pv6', NULL),
  (7, 'https://example.gr/', NULL, 'pv7', NULL);
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, lastModified, guid) VALUES
  (1, 2, NULL, 0, 0, '', 1700000000000000, 1700000000000000, 'root________'),
  (6, 2, NULL, 1, 4, 'mobile', 1700000000000000, 1700000000000000, 'mobile______'),
  (2, 2, NULL, 1, 0, 'menu', 1700000000000000, 1700000000000000, 'menu________'),
  (3, 2, NULL, 1, 1, 'toolbar', 1700000000000000, 1700000000000000, 'toolbar_____'),
  (4, 2, NULL, 1, 2, 'tags', 1700000000000000, 1700000000000000, 'tags________'),
  (5, 2, NULL, 1, 3, 'unfiled', 1700000000000000, 1700000000000000, 'unfiled_____'),
  (12, 1, 4, 2, 1, 'Most Visited', 1700000000000001, 1700000000000001, 'b12_________'),
  (30, 2, NULL, 2, 0, 'Tools', 1700000000000002, 1700000000000002, 'b30_________'),
  (33, 1, 3, 30, 2, '日本語のページ', 1700000000000003, 1700000000000003, 'b33_________'),
  (32, 3, NULL, 30, 1, NULL, 1700000000000004, 1700000000000004, 'b32_________'),
  (31, 2, NULL, 30, 0, 'Editors', 1700000000000005, 1700000000000005, 'b31_________'),
  (41, 1, 2, 31, 1, 'Кириллица', 0, 0, 'b41_________'),
  (40, 1, 1, 31, 0, 'Vim', 1700000000000006, 1700000000000006, 'b40_________'),
  (51, 1, 6, 3, 1, 'Bookmarklet', 1700000000000007, 1700000000000007, 'b51_________'),
  (50, 1, 5, 3, 0, 'Getting Started', 1700000000000008, 1700000000000008, 'b50_________'),
  (60, 2, NULL, 4, 0, 'reading', 1700000000000009, 1700000000000009, 'b60_________'),
  (61, 2, NULL, 4, 1, 'editors', 1700000000000009, 1700000000000009, 'b61_________'),
  (62, 1, 1, 60, 0, NULL, 1700000000000009, 1700000000000009, 'b62_________'),
  (63, 1, 1, 61, 0, NULL, 1700000000000009, 1700000000000009, 'b63_________'),
  (64, 1, 5, 60, 1, NULL, 1700000000000009, 1700000000000009, 'b64_________'),
  (70, 1, 7, 5, 0, 'Ελληνικά', 1700000000000010, 1700000000000010, 'b70_________');
)";

// Opens the database at path, making it if it is absent, runs the statements of sql in order and
// closes it before returning, so a reader can open the file at once. A database already there
// keeps its tables: running the same CREATE TABLE twice throws. Without a BEGIN in sql each
// statement commits by itself, so after a failure the file still holds what the earlier statements
// did.
void WriteDatabase(const std::string& path, std::string_view sql) {
    sqlite3* db = nullptr;
    // The path goes to SQLite as UTF-8. A missing parent folder is an error here, since SQLite
    // makes the file but not the folders above it.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed as
        // well. Closing a null handle does nothing, so the case without one needs no test.
        sqlite3_close(db);
        throw std::runtime_error("cannot make " + path);
    }
    char* error = nullptr;
    // sqlite3_exec reads up to a terminating zero, which a string_view need not have, hence the
    // copy into a string. The temporary lives until the end of this statement, long enough for the
    // call. Execution stops at the first statement that fails.
    const int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error);
    // The text belongs to SQLite and stays null on success. It is copied before it is freed below,
    // and the null case is caught because a std::string must not be built from a null pointer.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // The result is looked at after the message is freed and the database closed, so the throw
    // leaks neither.
    if (rc != SQLITE_OK)
        throw std::runtime_error("SQL failed: " + message);
}

std::string FirefoxSampleBackup() {
    // As Firefox writes it: one line, the root folder with the top-level folders inside, the
    // tags folder holding a folder for each tag.
    return R"~({"guid":"root________","title":"","index":0,"dateAdded":1700000000000000,)~"
           R"~("lastModified":1700000000000000,"id":1,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","root":"placesRoot","children":[)~"
           R"~({"guid":"menu________","title":"menu","index":0,"dateAdded":1700000000000000,)~"
           R"~("lastModified":1700000000000000,"id":2,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","root":"bookmarksMenuFolder","children":[)~"
           R"~({"guid":"b30_________","title":"Tools","index":0,"dateAdded":1700000000000002,)~"
           R"~("lastModified":1700000000000002,"id":30,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","children":[)~"
           R"~({"guid":"b31_________","title":"Editors","index":0,"dateAdded":1700000000000005,)~"
           R"~("lastModified":1700000000000005,"id":31,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","children":[)~"
           R"~({"guid":"b40_________","title":"Vim","index":0,"dateAdded":1700000000000006,)~"
           R"~("lastModified":1700000000000006,"id":40,"typeCode":1,"tags":"reading,editors",)~"
           R"~("annos":[{"name":"bookmarkProperties/description","flags":0,"expires":4,)~"
           R"~("value":"The editor"}],"type":"text/x-moz-place","uri":"https://www.vim.org/"},)~"
           R"~({"guid":"b41_________","title":"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",)~"
           R"~("index":1,"id":41,"typeCode":1,"type":"text/x-moz-place",)~"
           R"~("uri":"https://example.ru/"}]},)~"
           R"~({"guid":"b32_________","title":"","index":1,"dateAdded":1700000000000004,)~"
           R"~("lastModified":1700000000000004,"id":32,"typeCode":3,)~"
           R"~("type":"text/x-moz-place-separator"},)~"
           R"~({"guid":"b33_________","title":"日本語のページ","index":2,)~"
           R"~("dateAdded":1700000000000003,"lastModified":1700000000000003,"id":33,)~"
           R"~("typeCode":1,"type":"text/x-moz-place","uri":"https://example.jp/"}]},)~"
           R"~({"guid":"b12_________","title":"Most Visited","index":1,)~"
           R"~("dateAdded":1700000000000001,"lastModified":1700000000000001,"id":12,)~"
           R"~("typeCode":1,"type":"text/x-moz-place","uri":"place:sort=8&maxResults=10"}]},)~"
           R"~({"guid":"toolbar_____","title":"toolbar","index":1,"dateAdded":1700000000000000,)~"
           R"~("lastModified":1700000000000000,"id":3,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","root":"toolbarFolder","children":[)~"
           R"~({"guid":"b50_________","title":"Getting Started","index":0,)~"
           R"~("dateAdded":1700000000000008,"lastModified":1700000000000008,"id":50,)~"
           R"~("typeCode":1,"iconUri":"https://www.mozilla.org/media/img/favicons/firefox/favicon.ico",)~"
           R"~("type":"text/x-moz-place","uri":"https://www.mozilla.org/firefox/central/"},)~"
           R"~({"guid":"b51_________","title":"Bookmarklet","index":1,)~"
           R"~("dateAdded":1700000000000007,"lastModified":1700000000000007,"id":51,)~"
           R"~("typeCode":1,"type":"text/x-moz-place","uri":"javascript:alert(document.title)"}]},)~"
           R"~({"guid":"tags________","title":"tags","index":2,"dateAdded":1700000000000000,)~"
           R"~("lastModified":1700000000000000,"id":4,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","root":"tagsFolder","children":[)~"
           R"~({"guid":"b60_________","title":"reading","index":0,"id":60,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","children":[)~"
           R"~({"guid":"b62_________","index":0,"id":62,"typeCode":1,"type":"text/x-moz-place",)~"
           R"~("uri":"https://www.vim.org/"},)~"
           R"~({"guid":"b64_________","index":1,"id":64,"typeCode":1,"type":"text/x-moz-place",)~"
           R"~("uri":"https://www.mozilla.org/firefox/central/"}]},)~"
           R"~({"guid":"b61_________","title":"editors","index":1,"id":61,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","children":[)~"
           R"~({"guid":"b63_________","index":0,"id":63,"typeCode":1,"type":"text/x-moz-place",)~"
           R"~("uri":"https://www.vim.org/"}]}]},)~"
           R"~({"guid":"unfiled_____","title":"unfiled","index":3,"dateAdded":1700000000000000,)~"
           R"~("lastModified":1700000000000000,"id":5,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","root":"unfiledBookmarksFolder","children":[)~"
           R"~({"guid":"b70_________","title":"Ελληνικά","index":0,)~"
           R"~("dateAdded":1700000000000010,"lastModified":1700000000000010,"id":70,)~"
           R"~("typeCode":1,"type":"text/x-moz-place","uri":"https://example.gr/"}]},)~"
           R"~({"guid":"mobile______","title":"mobile","index":4,"dateAdded":1700000000000000,)~"
           R"~("lastModified":1700000000000000,"id":6,"typeCode":2,)~"
           R"~("type":"text/x-moz-place-container","root":"mobileFolder"}]})~";
}

// Holds the core bookmarks in Chromium's layout, without separators or tags. Numbers such as dates
// and ids are quoted strings, so a reader has to convert them. Vim's description is in meta_info
// under "Description", next to a "Nickname" that the expected lines do not show. Кириллица has the
// date "0", which stands for no date: its expected line has no "dated". As in the Firefox backup,
// the ~ delimiter keeps the bookmarklet's closing bracket and quote from ending the literal.
std::string ChromiumSampleBookmarks() {
    // As Chromium writes it, three blanks a level; the mobile root comes first in the file to
    // show that the roots' order is the browser's, not the file's.
    return R"~({
   "checksum": "6b1f1b7a4f2b6c3d8e9f0a1b2c3d4e5f",
   "roots": {
      "synced": {
         "children": [  ],
         "date_added": "13345000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f",
         "id": "3",
         "name": "Mobile bookmarks",
         "type": "folder"
      },
      "bookmark_bar": {
         "children": [ {
            "date_added": "13345000000000001",
            "date_last_used": "0",
            "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908",
            "id": "5",
            "meta_info": {
               "power_bookmark_meta": ""
            },
            "name": "Getting Started",
            "type": "url",
            "url": "https://www.mozilla.org/firefox/central/"
         }, {
            "date_added": "13345000000000002",
            "date_last_used": "0",
            "guid": "6b3a2e5c-1d4f-4a8b-9c0d-1e2f3a4b5c6d",
            "id": "6",
            "name": "Bookmarklet",
            "type": "url",
            "url": "javascript:alert(document.title)"
         } ],
         "date_added": "13345000000000000",
         "date_last_used": "0",
         "date_modified": "13345000000000002",
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908",
         "id": "1",
         "name": "Bookmarks bar",
         "type": "folder"
}
, "other" : {
    "children": [ {
            "children": [ {
               "children": [ {
                  "date_added": "13345000000000003",
                  "guid": "a1b2c3d4-0000-4000-8000-000000000001",
                  "id": "10",
                  "meta_info": {
                     "Description": "The editor",
                     "Nickname": "vim"
                  },
                  "name": "Vim",
                  "type": "url",
                  "url": "https://www.vim.org/"
               }, {
                  "date_added": "0",
                  "guid": "a1b2c3d4-0000-4000-8000-000000000002",
                  "id": "11",
                  "name": "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",
                  "type": "url",
                  "url": "https://example.ru/"
               } ],
               "date_added": "13345000000000004",
               "guid": "a1b2c3d4-0000-4000-8000-000000000003",
               "id": "9",
               "name": "Editors",
               "type": "folder"
            }, {
               "date_added": "13345000000000005",
               "guid": "a1b2c3d4-0000-4000-8000-000000000004",
               "id": "12",
               "name": "日本語のページ",
               "type": "url",
               "url": "https://example.jp/"
            } ],
            "date_added": "13345000000000006",
            "guid": "a1b2c3d4-0000-4000-8000-000000000005",
            "id": "8",
            "name": "Tools",
            "type": "folder"
         }, {
            "date_added": "13345000000000007",
            "guid": "a1b2c3d4-0000-4000-8000-000000000006",
            "id": "13",
            "name": "Ελληνικά",
            "type": "url",
            "url": "https://example.gr/"
         } ],
         "date_added": "13345000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd",
         "id": "2",
         "name": "Other bookmarks",
         "type": "folder"
}
}
, "version" : 1
}
)~";
}

// Packs text the way Firefox stores its compressed JSON: eight bytes of signature, four bytes of
// unpacked size, then one bare LZ4 block rather than the LZ4 frame format. The result is therefore
// 12 bytes longer than the block. It is binary and holds zero bytes, so it must be passed on with
// its length and not as a C string.
std::string MozLz4(std::string_view json) {
    std::string file = "mozLz40";
    // The eighth byte of the signature is a zero. Written inside the literal above it would be
    // lost, because building a string from a C string stops at the first zero.
    file += '\0';
    // A bare LZ4 block does not record its unpacked length, so a reader takes the size of its
    // output buffer from this field.
    const auto size = static_cast<std::uint32_t>(json.size());
    // Lowest byte first, whatever the byte order of the machine. A text of 1000 bytes is 0x3E8 and
    // gives E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((size >> (8 * i)) & 0xFF);
    // LZ4_compressBound gives the largest size a block can reach, and a text that does not
    // compress may come out longer than it went in. With a smaller buffer the compression could
    // fail for lack of room. For a text above LZ4's size limit the bound is 0, which leaves the
    // buffer empty and leads to the throw below.
    std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(json.size()))),
                      '\0');
    const int packed = LZ4_compress_default(
        json.data(), block.data(), static_cast<int>(json.size()), static_cast<int>(block.size()));
    // LZ4 returns the number of bytes written, and 0 for failure. Even an empty text packs to one
    // byte, so it does not end up here.
    if (packed <= 0)
        throw std::runtime_error("LZ4 failed");
    // Cuts off the unused end of the buffer. Left in place, its zeros would be taken for part of
    // the block and unpacking would fail.
    block.resize(static_cast<std::size_t>(packed));
    return file + block;
}

// Fills home with a Firefox folder of two profiles and a Chromium folder of three, of which one
// profile in each browser has bookmarks. The folders come first, as the files are written into
// them. Call it once for a home: a second call would find the tables of places.sqlite already
// there and WriteDatabase would throw.
void MakeBrowserHome(const std::string& home) {
    namespace fs = std::filesystem;
    const std::string firefox = home + "/.mozilla/firefox/";
    fs::create_directories(firefox + "abcd1234.default-release");
    // This profile stays an empty folder: it is listed in profiles.ini but has no places.sqlite,
    // so a search for bookmarks has to cope with that.
    fs::create_directories(firefox + "xyz98765.default");
    // The two marks of a default disagree. Profile1 has Default=1 and is the empty folder, while
    // the install section names abcd1234.default-release, the one with the database. A reader
    // going by Default=1 alone would pick the profile without bookmarks. IsRelative=1 means that
    // Path starts from the folder of profiles.ini.
    WriteBytes(firefox + "profiles.ini", "[Profile0]\n"
                                         "Name=default-release\n"
                                         "IsRelative=1\n"
                                         "Path=abcd1234.default-release\n"
                                         "\n"
                                         "[Profile1]\n"
                                         "Name=default\n"
                                         "IsRelative=1\n"
                                         "Path=xyz98765.default\n"
                                         "Default=1\n"
                                         "\n"
                                         "[General]\n"
                                         "StartWithLastProfile=1\n"
                                         "Version=2\n"
                                         "\n"
                                         "[Install4F96D1932A9F858E]\n"
                                         "Default=abcd1234.default-release\n"
                                         "Locked=1\n");
    // Schema first, since the rows need its tables. One side has to be made a std::string because
    // two C string pointers cannot be added.
    WriteDatabase(firefox + "abcd1234.default-release/places.sqlite",
                  std::string(FirefoxSchema) + FirefoxSampleRows);

    const std::string chromium = home + "/.config/chromium/";
    // Default gets a Bookmarks file below. Profile 2 and System Profile stay empty folders, and
    // System Profile is also absent from the info_cache of Local State.
    for (const char* profile : {"Default", "Profile 2", "System Profile"})
        fs::create_directories(chromium + profile);
    WriteBytes(chromium + "Default/Bookmarks", ChromiumSampleBookmarks());
    // Gives the names users see for the profile folders: Default is shown as "Person 1", marked as
    // a name the browser chose, and "Profile 2" as a name in Cyrillic letters. last_used points to
    // Profile 2, which has no Bookmarks file, so the last used profile and the one with bookmarks
    // differ.
    WriteBytes(chromium + "Local State",
               R"({"profile":{"info_cache":{)"
               R"("Default":{"name":"Person 1","is_using_default_name":true},)"
               R"("Profile 2":{"name":"Работа"}},)"
               R"("last_used":"Profile 2"},"browser":{}})");
}

// What FirefoxSampleRows should read as, in the form Lines writes. The root folder and the tags
// folder have no line, so the menu, toolbar, unfiled and mobile folders are at depth 0. These four
// show the names Bookmarks Menu, Bookmarks Toolbar, Other Bookmarks and Mobile Bookmarks instead
// of the stored titles.
std::vector<std::string> FirefoxSampleLines() {
    // Tools stands before Most Visited although its id is 30 against 12, because its position is 0
    // against 1. Vim is in the tag folders reading and editors, hence tags=2; Getting Started is
    // in reading alone, hence tags=1. Кириллица has dateAdded 0 and so no "dated", and the
    // separator has neither title nor address, which leaves "2 S dated".
    return {
        "0 F Bookmarks Menu dated",
        "1 F Tools dated",
        "2 F Editors dated",
        "3 B Vim <https://www.vim.org/> \"The editor\" tags=2 dated",
        "3 B Кириллица <https://example.ru/>",
        "2 S dated",
        "2 B 日本語のページ <https://example.jp/> dated",
        "1 B Most Visited <place:sort=8&maxResults=10> dated",
        "0 F Bookmarks Toolbar toolbar dated",
        "1 B Getting Started <https://www.mozilla.org/firefox/central/> tags=1 dated",
        "1 B Bookmarklet <javascript:alert(document.title)> dated",
        "0 F Other Bookmarks dated",
        "1 B Ελληνικά <https://example.gr/> dated",
        "0 F Mobile Bookmarks dated",
    };
}

// What ChromiumSampleBookmarks should read as. Folder names are taken as they stand in the file,
// with a small b in "Other bookmarks", unlike the Firefox list.
std::vector<std::string> ChromiumSampleLines() {
    // The order is bookmark bar, other, mobile, though the file has the mobile root first. Tools
    // is at depth 1 and Editors at 2, which puts Vim at 3. The empty mobile folder still has its
    // line.
    return {
        "0 F Bookmarks bar toolbar dated",
        "1 B Getting Started <https://www.mozilla.org/firefox/central/> dated",
        "1 B Bookmarklet <javascript:alert(document.title)> dated",
        "0 F Other bookmarks dated",
        "1 F Tools dated",
        "2 F Editors dated",
        "3 B Vim <https://www.vim.org/> \"The editor\" dated",
        "3 B Кириллица <https://example.ru/>",
        "2 B 日本語のページ <https://example.jp/> dated",
        "1 B Ελληνικά <https://example.gr/> dated",
        "0 F Mobile bookmarks dated",
    };
}

// Writes one line for each item in the order read, so a wrong order shows as a difference as much
// as a wrong text does. Nesting shows in the depth number alone: the children of a folder are the
// lines after it with a depth one higher. Changing the order or spelling of the parts here means
// changing both expected lists.
std::vector<std::string> Lines(const ImportedBookmarks& read) {
    std::vector<std::string> lines;
    for (const ImportedItem& item : read.items) {
        std::string line = std::to_string(item.depth) + " ";
        // Any kind other than Folder and Bookmark comes out as S, so a kind added to the enum
        // would look like a separator until it gets a letter here.
        line += item.kind == ImportedItem::Kind::Folder     ? "F"
                : item.kind == ImportedItem::Kind::Bookmark ? "B"
                                                            : "S";
        // Each optional part brings its own leading blank and is left out when empty, so an item
        // without a title leaves no double blank.
        if (!item.title.empty())
            line += " " + item.title;
        if (!item.address.empty())
            line += " <" + item.address + ">";
        // Quotes inside a description are not escaped; the line is meant for comparing, not for
        // parsing back.
        if (!item.description.empty())
            line += " \"" + item.description + "\"";
        if (item.toolbar)
            line += " toolbar";
        // A count of zero is left out, so an expected line never has "tags=0".
        if (item.tags)
            line += " tags=" + std::to_string(item.tags);
        // Neither expected list has an icon, so an item read with one differs from its line. The
        // backup gives Getting Started an iconUri, which matters when its items are compared with
        // FirefoxSampleLines.
        if (item.icon)
            line += " icon";
        // Shows that a date was found, not which one. Firefox and Chromium count time from
        // different starting points, so their samples hold quite different numbers, and a wrongly
        // converted date would not show in these lines.
        if (item.dated)
            line += " dated";
        lines.push_back(line);
    }
    return lines;
}

} // namespace quillory::test
