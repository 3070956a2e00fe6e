// connections.ini in the home: one section per BBS, named by its BBS id
// (the packet's name before the dot), with the url, user and password the
// mail run calls it with. Comments and keys of other programs are kept when
// the file is written again.
#pragma once

#include <string>
#include <vector>

struct Connection {
  std::string id;        // the section name: the BBS id, the packet's name before the dot
  std::string url;       // ftp://, ftpes://, http://, https:// with optional port and path
  std::string user;
  std::string password;  // empty: netrc, else asked at the first call of the session
};

// connections.ini in the home.
std::string Connections_path();
// False with a message for the user: a file that cannot be read, a line
// that makes no sense, or a file that holds a password and is readable by
// others than its owner. A missing file is an empty list.
bool Read_connections(const std::string& path, std::vector<Connection>& list, std::string& error);
// Written safely (Replace_file), mode 0600, in the order of the list.
bool Write_connections(const std::string& path, const std::vector<Connection>& list, std::string& error);
// http:// and ftp:// send the password as it is typed.
bool Sends_password_in_clear(const std::string& url);
// "" when good, else what is wrong, as the user reads it.
std::string Check_connection_url(const std::string& url);
// "" when good, else what is wrong: the id names files in the download and
// upload directories, so it is a DOS name of up to 8 letters and digits.
std::string Check_connection_id(const std::string& id);

// A URL of connections.ini taken apart; scheme in lower case, port 0 when
// not given, path "" or beginning with "/".
struct Connection_url {
  std::string scheme, host, path;
  int port = 0;
};
// False (with Check_connection_url's reason) when the URL is not good.
bool Parse_connection_url(const std::string& url, Connection_url& parts, std::string& error);
