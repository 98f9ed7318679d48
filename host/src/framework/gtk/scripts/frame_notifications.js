// Runs in every frame. A frame whose origin differs from the top document's may never show
// notifications: the engine refuses its requests and its notifications. Yet the engine reads such a
// frame's Notification.permission as "default" and answers its navigator.permissions query for the top
// document's origin. Here both say what holds for the frame. Can go once the engine answers a frame for
// its own origin.
(() => {
  if (window === window.top) return;
  try {
    if (window.top.location.origin === window.location.origin) return;
  } catch (crossOrigin) {
    // Reading another origin's location throws: this frame is not the top document's origin.
  }
  const denied = 'denied';
  if (typeof Notification === 'function') {
    Object.defineProperty(Notification, 'permission', { get: () => denied, configurable: true });
  }
  if (typeof Permissions === 'function' && typeof Permissions.prototype.query === 'function') {
    const query = Permissions.prototype.query;
    Object.defineProperty(Permissions.prototype, 'query', {
      configurable: true,
      writable: true,
      value: function (descriptor) {
        const answer = query.apply(this, arguments);
        if (!descriptor || descriptor.name !== 'notifications') return answer;
        return answer.then((status) => {
          Object.defineProperty(status, 'state', { get: () => denied, configurable: true });
          return status;
        });
      },
    });
  }
})();
