#include "FTPLocation.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FTPLocationTest, ReadsHostPortAndPath)
{
    struct Row {
        QString text;
        QString host;
        quint16 port;
        QByteArray path;
    };
    for (const Row& row : {
             Row{ u"ftp://host"_s, u"host"_s, 21, "" },
             Row{ u"ftp://host/"_s, u"host"_s, 21, "" },
             Row{ u"FTP://Host/a"_s, u"Host"_s, 21, "a" },
             Row{ u"ftp://host:2121/a/b/"_s, u"host"_s, 2121, "a/b/" },
             Row{ u"ftp://host//abs/x"_s, u"host"_s, 21, "/abs/x" },
             Row{ u"ftp://[::1]/a"_s, u"::1"_s, 21, "a" },
             Row{ u"ftp://[::1]:2121/a"_s, u"::1"_s, 2121, "a" },
             Row{ u"ftp://host/a%20b%2541"_s, u"host"_s, 21, "a b%41" },
             Row{ u"ftp://host/%C3%A9"_s, u"host"_s, 21, "\xc3\xa9" },
             Row{ u"ftp://host/a?b;type=a"_s, u"host"_s, 21, "a?b;type=a" },
             Row{ u"ftp://host/a%23b#fragment"_s, u"host"_s, 21, "a#b" },
             Row{ u"ftp://user:secret@host/a"_s, u"host"_s, 21, "a" },
         }) {
        SCOPED_TRACE(row.text.toStdString());

        const std::optional<FTPLocation> location = FTPLocation::fromText(row.text);

        ASSERT_TRUE(location);
        EXPECT_EQ(location->host, row.host);
        EXPECT_EQ(location->port, row.port);
        EXPECT_EQ(location->path, row.path);
    }
}

TEST(FTPLocationTest, RefusesWhatIsNoLocation)
{
    for (const QString& text :
         { QString(), u""_s, u"host/a"_s, u"http://host/a"_s, u"ftp://"_s, u"ftp:///a"_s, u"ftp://host:/a"_s,
           u"ftp://host:0/a"_s, u"ftp://host:65536/a"_s, u"ftp://host:2121:2121/a"_s, u"ftp://[]/a"_s, u"ftp://[/a"_s,
           u"ftp://[::1/a"_s, u"ftp://:21/a"_s, u"ftp://[::1]x/a"_s, u"ftp://host%00x/a"_s, u"ftp://host%0D%0A/a"_s }) {
        EXPECT_FALSE(FTPLocation::fromText(text)) << text.toStdString();
    }
}

TEST(FTPLocationTest, TellsFolderAndName)
{
    struct Row {
        QByteArray path;
        QByteArray folder;
        QByteArray name;
    };
    for (const Row& row : {
             Row{ "a", "", "a" },
             Row{ "a/b", "a", "b" },
             Row{ "a/b/", "a", "b" },
             Row{ "a/b///", "a", "b" },
             Row{ "a//b", "a/", "b" },
             Row{ "/b", "/", "b" },
             Row{ "/a/b", "/a", "b" },
             Row{ "", "", "" },
             Row{ "/", "/", "" },
         }) {
        SCOPED_TRACE(row.path.toStdString());
        const FTPLocation location{ u"host"_s, 21, row.path };

        EXPECT_EQ(location.folder(), row.folder);
        EXPECT_EQ(location.name(), row.name);
    }
}

TEST(FTPLocationTest, OnlyTextsWithoutLineEndsAndNulCanBeSent)
{
    EXPECT_TRUE(canBeSent("a b\xff\t"));
    EXPECT_FALSE(canBeSent("a\rb"));
    EXPECT_FALSE(canBeSent("a\nb"));
    EXPECT_FALSE(canBeSent(QByteArray("a\0b", 3)));
}

} // namespace
