// The web context: embedded assets under their own scheme, and the web view's data folder.
#include <filesystem>

#include "host/assets.hpp"
#include "host/gtk_runtime.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"

namespace host::gtk {
namespace {

void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Answers from the embedded assets only, with no content-security-policy header.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  if (context.assets == nullptr) return fail_request(request, "no embedded assets");
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(*context.assets, path == nullptr ? "" : path);
  if (!served) return fail_request(request, served.error());
  const auto size = static_cast<gint64>(served->bytes.size());
  GBytes* bytes = g_bytes_new(served->bytes.data(), served->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->media_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Local application data joined with the identifier; without a home, nothing is kept on disk.
WebKitWebsiteDataManager* make_data_manager(const AppContext& context) {
  const std::string& name = context.settings.web_view_data_folder_name.empty()
                                ? context.identifier
                                : context.settings.web_view_data_folder_name;
  const auto base = os::local_app_data_dir();
  if (!base || name.empty()) return webkit_website_data_manager_new_ephemeral();
  const std::string folder = os::path_utf8(*base / os::utf8_path(name));
  return WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
                                                  "base-data-directory", folder.c_str(),
                                                  "base-cache-directory", folder.c_str(), nullptr));
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(const AppContext& context) {
  WebKitWebsiteDataManager* data_manager = make_data_manager(context);
  GObjectPtr<WebKitWebContext> web_context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager, nullptr)));
  g_object_unref(data_manager);
  webkit_web_context_register_uri_scheme(web_context.get(), ASSET_SCHEME, serve_request,
                                         const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
  return web_context;
}

}  // namespace host::gtk
