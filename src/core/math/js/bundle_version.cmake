# Names the MathJax bundle by its content. Formulas typeset by one bundle are
# cached on disk under its name, so another bundle never reads them; naming it
# here spares the app from reading and hashing two megabytes as it starts.
file(SHA1 "${BUNDLE}" hash)
string(SUBSTRING "${hash}" 0 16 hash)
file(WRITE "${OUT}.new" "#pragma once\n#define ZORVANE_MATHJAX_BUNDLE_VERSION \"${hash}\"\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
