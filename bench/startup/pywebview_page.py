"""pywebview (GTK backend) showing one URL: the peer a Python developer would pick."""
import sys

import webview

webview.create_window("Yo'l harakati qoidalari bo'yicha testlar", sys.argv[1], width=1200, height=800)
webview.start(gui="gtk")
