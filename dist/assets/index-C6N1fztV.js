// The loader page: a spinner with a line of text, then straight on to the service.

// Written in when the program is built, from the build's service home URL.
const SERVICE_HOME_URL = "https://qorvelan.uz";

function element(tag, className, ...children) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  node.append(...children);
  return node;
}

function renderLoader(root) {
  root.replaceChildren(
    element("div", "app-loader",
      element("div", "loader-content",
        element("div", "spinner"),
        element("p", "", "Qorvelan yuklanmoqda..."))));
}

renderLoader(document.getElementById("root"));
// Module scripts run once per document, so this is the page's single redirect.
window.location.href = SERVICE_HOME_URL + "/";
