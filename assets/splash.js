(function () {
  var lang = String(window.__KV_LANG || navigator.language || "fa").toLowerCase();
  if (lang.startsWith("fa")) return;
  var root = document.documentElement;
  root.lang = lang.slice(0, 2);
  root.dir = lang.startsWith("ar") ? "rtl" : "ltr";
  document.getElementById("n").textContent = "@LATIN_NAME@";
  document.getElementById("e").textContent = "@LATIN_TAGLINE@";
  document.title = "@LATIN_NAME@";
})();
