// Pictures uploaded to the demo store come back as they were uploaded, from the address the
// product names, whatever the type the app labelled them with.

#include "store_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

using fakestore::Json;
using fakestore::SeededStore;

namespace {

class UploadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    token = store.signIn(SeededStore::kOwnerEmail);
  }

  // A multipart form as the app's encoder writes it: fields, then files as octet-stream.
  httplib::Result upload(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    // Fields come first, then every file under the same images[] name with octet-stream as its
    // type, so the server can tell a picture's type only from its bytes or its file name.
    const std::string boundary = "b0und4ry";
    std::string body;
    for (const auto& [name, value] : fields)
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    for (const auto& [name, bytes] : files)
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"images[]\"; filename=\"" + name +
              "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
    // The closing boundary ends with two extra dashes.
    body += "--" + boundary + "--\r\n";
    httplib::Client cli(server.origin());
    const httplib::Headers headers{{"Accept", "application/json"},
                                   {"Authorization", "Bearer " + token},
                                   {"X-Tenant-Subdomain", SeededStore::kDemoSubdomain}};
    // The boundary is quoted inside the content type header.
    return cli.Post("/api/v1" + path, headers, body, "multipart/form-data; boundary=\"" + boundary + "\"");
  }
  // Checks that the URL lies on this server, then requests only the part after the origin.
  httplib::Result fetch(const std::string& url) {
    EXPECT_EQ(url.rfind(server.origin(), 0), 0u) << url;
    httplib::Client cli(server.origin());
    return cli.Get(url.substr(server.origin().size()));
  }

  fakestore::Server server;
  SeededStore store{server};
  std::string token;
};

// A byte string with its zero bytes.
template <size_t N>
std::string bytesOf(const char (&text)[N]) {
  // N counts the literal's terminating zero, so N − 1 keeps every byte, inner zeros included. For
  // example, bytesOf("a\0b") has N = 4 and gives three bytes.
  return std::string(text, N - 1);
}

const std::string kPng = bytesOf("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1F\x15\xC4\x89");
const std::string kJpeg = bytesOf("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1\1\0\0\1\0\1\0\0\xFF\xD9");
const std::string kWebp = bytesOf("RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0\x2F\0\0\0\x10\x07\x10\x11\x11\x88\x88\xFE\x07\0");

TEST_F(UploadsTest, AnUploadedPictureIsServedAsUploaded) {
  struct Case {
    const char* fileName;
    std::string bytes;
    const char* type;
    const char* extension;
  };
  // The third case shows that the bytes win over the name. The last case has no known signature,
  // so its expected type follows its .jpeg name and it is stored as .jpg.
  const Case cases[] = {
      {"shelf.png", kPng, "image/png", ".png"},
      {"IMG_0001.JPG", kJpeg, "image/jpeg", ".jpg"},
      {"named-wrongly.png", kWebp, "image/webp", ".webp"},  // the bytes decide, not the name
      {"scan.jpeg", "not a known signature", "image/jpeg", ".jpg"},
  };
  const std::string productId = fakestore::textOf(
      store_test::StoreClient(server, token).get("/dashboard/products")["data"][0]["id"]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    httplib::Result res = upload("/dashboard/products/" + productId + "/images", {}, {{c.fileName, c.bytes}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // The newest image is the last one in the returned list.
    const std::string url = Json::parse(res->body)["data"]["images"].back()["url"];
    EXPECT_TRUE(url.ends_with(c.extension)) << url;
    httplib::Result picture = fetch(url);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(picture->body, c.bytes);
  }
}

TEST_F(UploadsTest, ANewProductsPicturesAreItsOwnAndUnknownOnesAreNotFound) {
  httplib::Result res = upload("/dashboard/products", {{"name", "مصباح"}, {"base_price", "9000"}},
                               {{"a.png", kPng}, {"b.jpg", kJpeg}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201) << res->body;
  const Json product = Json::parse(res->body)["data"];
  ASSERT_EQ(product["images"].size(), 2u);
  // The first uploaded picture becomes the primary one.
  EXPECT_EQ(product["primary_image"], product["images"][0]);
  EXPECT_EQ(fetch(product["images"][0]["url"])->body, kPng);
  EXPECT_EQ(fetch(product["images"][1]["url"])->body, kJpeg);
  // A made-up upload name on this server answers 404.
  EXPECT_EQ(fetch(server.origin() + "/images/upload-1.png")->status, 404);
}

}  // namespace
