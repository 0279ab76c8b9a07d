#!/bin/bash
# The emulated machine's first and only process (init=/sbin/dv-init). It never
# starts a service manager: it mounts what Wine needs, then does one of two
# things, named on the kernel command line:
#   dv.mode=bake    makes the Wine prefixes that the image keeps, and powers
#                   off: the 32-bit one, and a 64-bit one in which 32-bit
#                   programs run as on 64-bit Windows (their system folder
#                   redirected)
#   dv.mode=serve   mounts the host's session folder (virtio-9p tag "session")
#                   at /session and runs the serve.sh found there
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8

power_off() {
  sync
  echo o >/proc/sysrq-trigger
  sleep 30
}

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
hostname dvguest
ip link set lo up 2>/dev/null || true

mode=serve
for word in $(cat /proc/cmdline); do
  case "$word" in dv.mode=*) mode=${word#dv.mode=} ;; esac
done

export WINEPREFIX=/opt/dv/prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver64
wine() { "$WINELOADER" "$@"; }

start_display() {
  Xvfb :1 -screen 0 1280x1024x24 -nolisten tcp </dev/null >/tmp/xvfb.log 2>&1 &
  for _ in $(seq 1 100); do
    [ -e /tmp/.X11-unix/X1 ] && break
    sleep 0.1
  done
  export DISPLAY=:1
}

# Makes the prefix $WINEPREFIX with the loader $WINELOADER and the settings the
# test harness gives its prefixes; says "prefix made" with its architecture.
make_prefix() {  # ARCH
  rm -rf "$WINEPREFIX"
  echo "dv-guest: making the $1 Wine prefix (minutes)"
  setsid wine wineboot -i </dev/null >/tmp/wineboot-$1.log 2>&1
  "$WINESERVER" -w
  # Marlett for the title-bar buttons; unmanaged windows keep their maximised
  # size without a window manager; Arial drawn with a font of its metrics.
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d Y /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f </dev/null >/dev/null 2>&1
  "$WINESERVER" -w
  if [ -f "$WINEPREFIX/system.reg" ]; then
    echo "$1" >"$WINEPREFIX.ready"
    echo "dv-guest: $1 prefix made"
  else
    echo "dv-guest: making the $1 prefix failed"; tail -n 20 /tmp/wineboot-$1.log
  fi
}

bake() {
  start_display
  mkdir -p /opt/dv
  make_prefix win32
  (
    export WINEPREFIX=/opt/dv/prefix64 WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64
    make_prefix win64
  )
  power_off
}

# Serving is not part of the image: the host puts its current serve.sh into
# the session folder at every boot, so changing it needs no new image.
serve() {
  mkdir -p /session
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 session /session || power_off
  . /session/serve.sh
}

case "$mode" in
  bake) bake ;;
  *) serve ;;
esac
power_off
